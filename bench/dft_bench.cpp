// Benchmarks of the DFT layer at the renderer's transform sizes (1080p: 3008 × 2160, or 3024 × 2160
// where the render may run at a smooth size; 2160p: 6000 × 4320): one forward, one inverse, one
// convolution (2 forward + product + inverse), one frame (6 forward + 3 products + 3 inverse, what
// a render costs), the frame with the pruned operations, DFT spec creation for a new and for
// a seen size, and the floor: plain FFTW 2-D r2c/c2r plans made with FFTW_MEASURE doing a frame's
// work (planning excluded).
//
// Every timed region starts from a freshly copied plane, so each transform sees realistic data
// (repeated unscaled forwards would overflow); the copies are not timed.
//
// To re-measure the library's choice of row transform, STARFILTER_DFT_ROW_FACTOR in the
// environment forces it for the whole run: 0 FFTW's rows, p the split real DFT with factor p.

#include "platform/dft/DftTuning.h"
#include "platform/dft/IppiDft.h"
#include "platform/dft/Transpose.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

const bool kTuningFromEnvironment = [] {
  if (const char* v = std::getenv("STARFILTER_DFT_ROW_FACTOR"))
    starfilter::dft::tuning().rowFactor = std::atoi(v);
  return true;
}();

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::vector<float> randomPlane(int W, int H, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  std::vector<float> p(static_cast<std::size_t>(W) * H);
  for (float& e : p) e = d(gen);
  return p;
}

// The renderer's highlight plane: values only in the frame, the top-left w × h.
std::vector<float> highlightPlane(int W, int H, int w, int h, unsigned seed) {
  std::vector<float> p(static_cast<std::size_t>(W) * H, 0.0f);
  const std::vector<float> r = randomPlane(w, h, seed);
  for (int y = 0; y < h; ++y)
    std::memcpy(&p[static_cast<std::size_t>(y) * W], &r[static_cast<std::size_t>(y) * w], sizeof(float) * w);
  return p;
}

struct Spec {
  IppiDFTSpec_R_32f* s = nullptr;
  Spec(int W, int H) { ippiDFTInitAlloc_R_32f(&s, IppiSize{W, H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast); }
  ~Spec() { ippiDFTFree_R_32f(s); }
};

// What the DFT spec chose: the row transform (0 FFTW's, p the split with factor p) and the
// transposition of the column pass.
void describe(benchmark::State& state, const Spec& spec) {
  state.counters["row_factor"] = starfilter::dft::rowFactorOf(spec.s);
  state.SetLabel(starfilter::dft::transposeKind());
}

// Output sizes of the benchmark arguments: W × H is the transform size of a w × h frame.
void frameSize(int W, int& w, int& h) {
  if (W < 4000) { w = 1920; h = 1080; } else { w = 3840; h = 2160; }
}

void BM_DftForward(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  Spec spec(W, H);
  const std::vector<float> src = randomPlane(W, H, 1);
  std::vector<float> p(src.size());
  for (auto _ : state) {
    std::memcpy(p.data(), src.data(), sizeof(float) * src.size());
    const auto t0 = Clock::now();
    ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(p.data());
  }
}

void BM_DftInverse(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  Spec spec(W, H);
  std::vector<float> packed = randomPlane(W, H, 2);
  ippiDFTFwd_RToPack_32f_C1IR(packed.data(), 4 * W, spec.s, nullptr);
  std::vector<float> p(packed.size());
  for (auto _ : state) {
    std::memcpy(p.data(), packed.data(), sizeof(float) * packed.size());
    const auto t0 = Clock::now();
    ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(p.data());
  }
}

void BM_DftProduct(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const std::vector<float> k = randomPlane(W, H, 3), src = randomPlane(W, H, 4);
  std::vector<float> p(src.size());
  for (auto _ : state) {
    std::memcpy(p.data(), src.data(), sizeof(float) * src.size());
    const auto t0 = Clock::now();
    ippiMulPack_32f_C1IR(k.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H});
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(p.data());
  }
}

// One channel of the renderer: highlights and kernel forward, their product, the inverse.
void convolve(const Spec& spec, std::vector<float>& p, std::vector<float>& k, int W, int H) {
  ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
  ippiDFTFwd_RToPack_32f_C1IR(k.data(), 4 * W, spec.s, nullptr);
  ippiMulPack_32f_C1IR(k.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H});
  ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
}

void convolvePruned(const Spec& spec, std::vector<float>& p, std::vector<float>& k, int W, int H, int h) {
  starfilterDFTFwd_RToPack_RowRange_32f_C1IR(p.data(), 4 * W, 0, h, spec.s, nullptr);
  ippiDFTFwd_RToPack_32f_C1IR(k.data(), 4 * W, spec.s, nullptr);
  ippiMulPack_32f_C1IR(k.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H});
  starfilterDFTInv_PackToR_TopRows_32f_C1IR(p.data(), 4 * W, h, spec.s, nullptr);
}

template <bool kFrame, bool kPruned>
void BM_DftConvolution(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  int w, h;
  frameSize(W, w, h);
  Spec spec(W, H);
  const std::vector<float> P = highlightPlane(W, H, w, h, 5), K = randomPlane(W, H, 6);
  std::vector<float> p(P.size()), k(K.size());
  for (auto _ : state) {
    double t = 0.0;
    for (int channel = 0; channel < (kFrame ? 3 : 1); ++channel) {
      std::memcpy(p.data(), P.data(), sizeof(float) * P.size());
      std::memcpy(k.data(), K.data(), sizeof(float) * K.size());
      const auto t0 = Clock::now();
      if (kPruned)
        convolvePruned(spec, p, k, W, H, h);
      else
        convolve(spec, p, k, W, H);
      t += seconds(t0, Clock::now());
    }
    state.SetIterationTime(t);
    benchmark::DoNotOptimize(p.data());
  }
  describe(state, spec);
}

void BM_DftSpecCreateNewSize(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  for (auto _ : state) {
    starfilter::dft::forgetWisdom();
    const auto t0 = Clock::now();
    Spec spec(W, H);
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(spec.s);
  }
}

void BM_DftSpecCreateSeenSize(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  { Spec first(W, H); }
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Spec spec(W, H);
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(spec.s);
  }
}

// The floor: FFTW's own 2-D r2c and c2r plans, FFTW_MEASURE, out of place into a half spectrum,
// doing a frame's 6 forward transforms, 3 products (with the 1 / (W·H) folded in) and 3 inverses.
void BM_DftFloorFftw2d(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  int w, h;
  frameSize(W, w, h);
  const std::size_t nReal = static_cast<std::size_t>(W) * H, nSpec = static_cast<std::size_t>(W / 2 + 1) * H;
  float* p = fftwf_alloc_real(nReal);
  float* k = fftwf_alloc_real(nReal);
  fftwf_complex* sp = fftwf_alloc_complex(nSpec);
  fftwf_complex* sk = fftwf_alloc_complex(nSpec);
  fftwf_plan fwd = fftwf_plan_dft_r2c_2d(H, W, p, sp, FFTW_MEASURE);
  fftwf_plan inv = fftwf_plan_dft_c2r_2d(H, W, sp, p, FFTW_MEASURE);
  const std::vector<float> P = highlightPlane(W, H, w, h, 5), K = randomPlane(W, H, 6);
  const float scale = static_cast<float>(1.0 / (static_cast<double>(W) * H));
  for (auto _ : state) {
    double t = 0.0;
    for (int channel = 0; channel < 3; ++channel) {
      std::memcpy(p, P.data(), sizeof(float) * nReal);
      std::memcpy(k, K.data(), sizeof(float) * nReal);
      const auto t0 = Clock::now();
      fftwf_execute_dft_r2c(fwd, p, sp);
      fftwf_execute_dft_r2c(fwd, k, sk);
      // Written out: std::complex's operator* handles infinities through __mulsc3, slowly.
      for (std::size_t i = 0; i < nSpec; ++i) {
        const float ar = sp[i][0], ai = sp[i][1], br = sk[i][0], bi = sk[i][1];
        sp[i][0] = (ar * br - ai * bi) * scale;
        sp[i][1] = (ar * bi + ai * br) * scale;
      }
      fftwf_execute_dft_c2r(inv, sp, p);
      t += seconds(t0, Clock::now());
    }
    state.SetIterationTime(t);
    benchmark::DoNotOptimize(p);
  }
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(p);
  fftwf_free(k);
  fftwf_free(sp);
  fftwf_free(sk);
}

// With --benchmark_repetitions, "min" is the figure to read on a shared, noisy machine.
void sizes(benchmark::internal::Benchmark* b) {
  b->Args({3008, 2160})->Args({3024, 2160})->Args({6000, 4320})->UseManualTime()->Unit(benchmark::kMillisecond);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(BM_DftForward)->Apply(sizes);
BENCHMARK(BM_DftInverse)->Apply(sizes);
BENCHMARK(BM_DftProduct)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_DftConvolution, false, false)->Name("BM_DftConvolution")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_DftConvolution, true, false)->Name("BM_DftFrame")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_DftConvolution, true, true)->Name("BM_DftFramePruned")->Apply(sizes);
BENCHMARK(BM_DftSpecCreateNewSize)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_DftSpecCreateSeenSize)->Apply(sizes);
BENCHMARK(BM_DftFloorFftw2d)->Apply(sizes)->Iterations(3);

}  // namespace
