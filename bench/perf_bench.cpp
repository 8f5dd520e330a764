// A whole default render ("4-pointed star", every other parameter at its default) at 1920 × 1080
// and 3840 × 2160, in 8 bpc and in float, against the floor: the nine plain FFTW 2-D transforms
// (six r2c, three c2r) and three spectrum products at the render's W × H, with plans made by
// FFTW_MEASURE outside the timing. BM_PerfSummary, registered last, prints the ratios:
//   F1  render / floor, per size and format;
//   F2  the first render of a size after FFTW's wisdom is forgotten (in this process: every plan
//       then is measured anew) / a later render of that size, and the DFT spec of a size
//       already seen / a render;
//   F3  peak memory of a render / (12·w·h + 8·W·H bytes), measured in a fresh process (this program
//       run again with STARFILTER_PERF_MEMORY set): the peak resident set (VmHWM, restarted through
//       /proc/self/clear_refs once the frames exist) minus the resident set just before the render.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "effect/render/RenderSizes.h"
#include "effect/render/StarRenderer.h"
#include "platform/dft/DftTuning.h"
#include "platform/dft/IppiDft.h"
#include "bench/BenchFrames.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Mean seconds (or ratios) measured so far, by name, for the summary.
std::map<std::string, double>& Results() {
    static std::map<std::string, double> r;
    return r;
}

std::string Key(const char* what, int w, int h, const char* format = "") {
    return std::string(what) + "/" + std::to_string(w) + "x" + std::to_string(h) + format;
}


// One render of a w × h frame in 8 bpc (float when `asFloat`); the frames are made once per call.
class Renderer {
public:
    Renderer(int w, int h, bool asFloat) : asFloat_(asFloat) {
        if (asFloat) {
            inF_.reset(new Frame<PF_PixelFloat>(w, h, MakeFloat, true));
            outF_.reset(new Frame<PF_PixelFloat>(w, h, MakeFloat, false));
        } else {
            in8_.reset(new Frame<PF_Pixel8>(w, h, Make8, true));
            out8_.reset(new Frame<PF_Pixel8>(w, h, Make8, false));
        }
    }
    double Render() {
        RestoreDefaultRenderSettings();
        const auto t0 = Clock::now();
        if (asFloat_)
            RunStarPipeline(&inF_->world, &outF_->world, PF_PixelFormat_ARGB128);
        else
            RunStarPipeline(&in8_->world, &out8_->world, PF_PixelFormat_ARGB32);
        return Seconds(t0, Clock::now());
    }

private:
    bool asFloat_;
    std::unique_ptr<Frame<PF_Pixel8>> in8_, out8_;
    std::unique_ptr<Frame<PF_PixelFloat>> inF_, outF_;
};

// ---- F1: the floor and the render ----

void BM_Floor(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const RenderSizes s = ComputeRenderSizes(w, h);
    const std::size_t real = std::size_t(s.W) * s.H, complex = std::size_t(s.W / 2 + 1) * s.H;
    float* plane = fftwf_alloc_real(real);
    float* kernel = fftwf_alloc_real(real);
    fftwf_complex* planeSpectrum = fftwf_alloc_complex(complex);
    fftwf_complex* kernelSpectrum = fftwf_alloc_complex(complex);
    const fftwf_plan forward = fftwf_plan_dft_r2c_2d(s.H, s.W, plane, planeSpectrum, FFTW_MEASURE);
    const fftwf_plan inverse = fftwf_plan_dft_c2r_2d(s.H, s.W, planeSpectrum, plane, FFTW_MEASURE);
    double total = 0;
    for (auto _ : state) {
        double elapsed = 0;
        for (int c = 0; c < 3; ++c) {
            // Fresh data for every channel, as the render has; the refill is not timed.
            for (std::size_t i = 0; i < real; ++i) {
                plane[i] = (i % 7919) * 1e-4f;
                kernel[i] = (i % 104729) * 1e-6f;
            }
            const auto t0 = Clock::now();
            fftwf_execute_dft_r2c(forward, plane, planeSpectrum);
            fftwf_execute_dft_r2c(forward, kernel, kernelSpectrum);
            for (std::size_t i = 0; i < complex; ++i) {
                const float ar = kernelSpectrum[i][0], ai = kernelSpectrum[i][1];
                const float br = planeSpectrum[i][0], bi = planeSpectrum[i][1];
                planeSpectrum[i][0] = ar * br - ai * bi;
                planeSpectrum[i][1] = ar * bi + ai * br;
            }
            fftwf_execute_dft_c2r(inverse, planeSpectrum, plane);
            elapsed += Seconds(t0, Clock::now());
        }
        benchmark::DoNotOptimize(plane);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    Results()[Key("floor", w, h)] = total / static_cast<double>(state.iterations());
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(plane);
    fftwf_free(kernel);
    fftwf_free(planeSpectrum);
    fftwf_free(kernelSpectrum);
}

void RenderBenchmark(benchmark::State& state, bool asFloat) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Renderer renderer(w, h, asFloat);
    renderer.Render();  // plans the size, so that every timed render sees it as seen before
    double total = 0;
    for (auto _ : state) {
        const double t = renderer.Render();
        state.SetIterationTime(t);
        total += t;
    }
    Results()[Key("render", w, h, asFloat ? " float" : " 8bpc")] = total / static_cast<double>(state.iterations());
}

void BM_Render8bpc(benchmark::State& state) { RenderBenchmark(state, false); }
void BM_RenderFloat(benchmark::State& state) { RenderBenchmark(state, true); }

// ---- F2: the first render of a size, and the DFT spec of a seen size ----

void BM_FirstRender(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Renderer renderer(w, h, false);
    double first = 0, later = 0;
    for (auto _ : state) {
        starfilter::dft::forgetWisdom();
        const double f = renderer.Render();
        const double l = renderer.Render();
        state.SetIterationTime(f);
        first += f;
        later += l;
    }
    Results()[Key("first/later", w, h)] = first / later;
    state.counters["later_ms"] = 1e3 * later / static_cast<double>(state.iterations());
}

void BM_SeenDftSpec(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Renderer renderer(w, h, false);
    renderer.Render();
    const double render = renderer.Render();
    const RenderSizes s = ComputeRenderSizes(w, h);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        IppiDFTSpec_R_32f* spec = nullptr;
        ippiDFTInitAlloc_R_32f(&spec, IppiSize{s.W, s.H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
        ippiDFTFree_R_32f(spec);
        const double t = Seconds(t0, Clock::now());
        state.SetIterationTime(t);
        total += t;
    }
    Results()[Key("spec/render", w, h)] = total / static_cast<double>(state.iterations()) / render;
    state.counters["W"] = s.W;
    state.counters["H"] = s.H;
}

// ---- F3: peak memory, in a fresh process ----

constexpr const char* kMemoryChild = "STARFILTER_PERF_MEMORY";

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

// The child's whole work: one render of the frame named in the environment, then the peak's
// growth in bytes on stdout. Runs before main, so nothing else of the program is set up.
const bool kMemoryChildRan = [] {
    const char* spec = std::getenv(kMemoryChild);
    if (spec == nullptr) return false;
    int w = 0, h = 0, asFloat = 0;
    if (std::sscanf(spec, "%d %d %d", &w, &h, &asFloat) != 3) std::_Exit(2);
    Renderer renderer(w, h, asFloat != 0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmRSS:");
    renderer.Render();
    const long peak = StatusKilobytes("VmHWM:");
    std::printf("%ld\n", (peak - before) * 1024);
    std::fflush(stdout);
    std::_Exit(0);
}();

double PeakBytesInFreshProcess(int w, int h, bool asFloat) {
    const std::string command = std::string(kMemoryChild) + "='" + std::to_string(w) + " " + std::to_string(h) +
                                " " + (asFloat ? "1" : "0") + "' /proc/" + std::to_string(getpid()) + "/exe";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    long bytes = -1;
    if (std::fscanf(child, "%ld", &bytes) != 1) bytes = -1;
    pclose(child);
    return static_cast<double>(bytes);
}

void BM_PeakMemory(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool asFloat = state.range(2) != 0;
    const RenderSizes s = ComputeRenderSizes(w, h);
    const double limit = 12.0 * w * h + 8.0 * s.W * s.H;
    double peak = 0;
    for (auto _ : state) peak = PeakBytesInFreshProcess(w, h, asFloat);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["limit_MB"] = limit / 1e6;
    Results()[Key("peak/limit", w, h, asFloat ? " float" : " 8bpc")] = peak / limit;
}

void BM_PerfSummary(benchmark::State& state) {
    for (auto _ : state) {
    }
    std::map<std::string, double>& r = Results();
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        const double floor = r[Key("floor", w, h)];
        for (const char* format : {" 8bpc", " float"}) {
            const double render = r[Key("render", w, h, format)];
            if (floor > 0 && render > 0) {
                const double ratio = render / floor;
                state.counters[Key("F1", w, h, format)] = ratio;
                std::printf("F1 %dx%d%s: render %.1f ms, floor %.1f ms, ratio %.3f\n", w, h, format, 1e3 * render,
                            1e3 * floor, ratio);
            }
            if (const double m = r[Key("peak/limit", w, h, format)]; m > 0) {
                state.counters[Key("F3", w, h, format)] = m;
                std::printf("F3 %dx%d%s: peak / (12wh + 8WH) %.3f\n", w, h, format, m);
            }
        }
        if (const double f = r[Key("first/later", w, h)]; f > 0) {
            state.counters[Key("F2 first", w, h)] = f;
            std::printf("F2 %dx%d: first / later render %.3f\n", w, h, f);
        }
        if (const double f = r[Key("spec/render", w, h)]; f > 0) {
            state.counters[Key("F2 spec", w, h)] = f;
            std::printf("F2 %dx%d: seen-size DFT spec / render %.5f\n", w, h, f);
        }
    }
    std::fflush(stdout);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_PeakMemory)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Apply(Sizes)->MinTime(2.0);
BENCHMARK(BM_Render8bpc)->Apply(Sizes)->MinTime(2.0);
BENCHMARK(BM_RenderFloat)->Apply(Sizes)->MinTime(2.0);
BENCHMARK(BM_FirstRender)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_SeenDftSpec)->Apply(Sizes);
BENCHMARK(BM_PerfSummary)->Iterations(1);
