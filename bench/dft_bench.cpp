// Benchmarks of the DFT layer at the renderer's transform sizes (1080p: 3008 × 2160; 2160p:
// 6000 × 4320): one forward (of a dense plane, of a frame's highlights, of a star kernel), one
// inverse, one product, one convolution (2 forward + product + inverse), one frame (6 forward +
// 3 products + 3 inverse, what a render costs), DFT spec creation for a new and for a seen size,
// and the floor: plain FFTW 2-D r2c/c2r plans made with FFTW_MEASURE doing a frame's work
// (planning excluded).
//
// The planes are what the renderer transforms: highlights only in the frame (the top-left w × h),
// a kernel of thin rays from the origin, wrapping; like the renderer's, they ask for huge pages.
// Every timed region starts from a freshly copied plane, so each transform sees realistic data
// (repeated unscaled forwards would overflow); the copies are not timed.
//
// To re-measure the library's rules, STARFILTER_DFT_ROW_FACTOR in the environment forces the row
// transform for the whole run (0 FFTW's rows, p the split real DFT with factor p),
// STARFILTER_DFT_COLUMN_HALVES the column transform (0 whole columns, 1 halves) and
// STARFILTER_DFT_SPARSE_ROW_LIMIT the most values of a row summed directly (0: none).

#include "platform/dft/DftTuning.h"
#include "platform/dft/IppiDft.h"
#include "platform/dft/Transpose.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

const bool kTuningFromEnvironment = [] {
  if (const char* v = std::getenv("STARFILTER_DFT_ROW_FACTOR"))
    starfilter::dft::tuning().rowFactor = std::atoi(v);
  if (const char* v = std::getenv("STARFILTER_DFT_COLUMN_HALVES"))
    starfilter::dft::tuning().columnHalves = std::atoi(v);
  if (const char* v = std::getenv("STARFILTER_DFT_SPARSE_ROW_LIMIT"))
    starfilter::dft::tuning().sparseRowLimit = std::atoi(v);
  return true;
}();

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A plane of W × H floats that, like the renderer's, asks for transparent huge pages.
class Plane {
 public:
  explicit Plane(std::size_t n) : n_(n) {
    const std::size_t bytes = (n * sizeof(float) + kHuge - 1) / kHuge * kHuge;
    p_ = static_cast<float*>(std::aligned_alloc(kHuge, bytes));
    madvise(p_, bytes, MADV_HUGEPAGE);
    std::memset(p_, 0, n * sizeof(float));
  }
  Plane(const Plane& o) : Plane(o.n_) { *this = o; }
  Plane& operator=(const Plane& o) {
    std::memcpy(p_, o.p_, n_ * sizeof(float));
    return *this;
  }
  ~Plane() { std::free(p_); }
  float* data() const { return p_; }
  std::size_t size() const { return n_; }
  float& operator[](std::size_t i) { return p_[i]; }

 private:
  static constexpr std::size_t kHuge = std::size_t{2} << 20;
  std::size_t n_;
  float* p_;
};

Plane randomPlane(int W, int H, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  Plane p(static_cast<std::size_t>(W) * H);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = d(gen);
  return p;
}

// The renderer's highlight plane: values only in the frame, the top-left w × h.
Plane highlightPlane(int W, int H, int w, int h, unsigned seed) {
  Plane p(static_cast<std::size_t>(W) * H);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * W + x] = d(gen);
  return p;
}

// A star kernel like the renderer's: 8 rays of length m from the origin, two pixels thick across
// their direction, wrapping at the plane's edges. Nearly every row holds a few values.
Plane starKernelPlane(int W, int H, int m) {
  Plane p(static_cast<std::size_t>(W) * H);
  for (int ray = 0; ray < 8; ++ray) {
    const double a = 0.3 + ray * 0.785, dx = std::cos(a), dy = std::sin(a);
    const double steps = m * std::max(std::fabs(dx), std::fabs(dy));
    for (int i = 0; i <= static_cast<int>(steps); ++i) {
      const double x = i / steps * m * dx, y = i / steps * m * dy;
      const bool flat = std::fabs(dx) > std::fabs(dy);
      const double across = flat ? y : x;
      const double frac = across - std::floor(across);
      for (int t = 0; t < 2; ++t) {
        const long long xi = flat ? std::lround(x) : static_cast<long long>(std::floor(x)) + t;
        const long long yi = flat ? static_cast<long long>(std::floor(y)) + t : std::lround(y);
        const std::size_t at = static_cast<std::size_t>(((yi % H) + H) % H) * W + static_cast<std::size_t>(((xi % W) + W) % W);
        p[at] += static_cast<float>((t == 0 ? 1.0 - frac : frac) * (1.0 - i / (steps + 1)));
      }
    }
  }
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

// The plane each forward benchmark transforms.
enum class Input { Dense, Highlights, Kernel };

Plane inputPlane(Input input, int W, int H) {
  int w, h;
  frameSize(W, w, h);
  switch (input) {
    case Input::Highlights: return highlightPlane(W, H, w, h, 5);
    case Input::Kernel: return starKernelPlane(W, H, std::min(w, h));
    default: return randomPlane(W, H, 1);
  }
}

template <Input kInput>
void BM_DftForward(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  Spec spec(W, H);
  const Plane src = inputPlane(kInput, W, H);
  Plane p(src.size());
  for (auto _ : state) {
    p = src;
    const auto t0 = Clock::now();
    ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(p.data());
  }
  describe(state, spec);
}

void BM_DftInverse(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  Spec spec(W, H);
  Plane packed = randomPlane(W, H, 2);
  ippiDFTFwd_RToPack_32f_C1IR(packed.data(), 4 * W, spec.s, nullptr);
  Plane p(packed.size());
  for (auto _ : state) {
    p = packed;
    const auto t0 = Clock::now();
    ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(p.data());
  }
}

void BM_DftProduct(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const Plane k = randomPlane(W, H, 3), src = randomPlane(W, H, 4);
  Plane p(src.size());
  for (auto _ : state) {
    p = src;
    const auto t0 = Clock::now();
    ippiMulPack_32f_C1IR(k.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H});
    state.SetIterationTime(seconds(t0, Clock::now()));
    benchmark::DoNotOptimize(p.data());
  }
}

// One channel of the renderer: highlights and kernel forward, their product, the inverse.
void convolve(const Spec& spec, Plane& p, Plane& k, int W, int H) {
  ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
  ippiDFTFwd_RToPack_32f_C1IR(k.data(), 4 * W, spec.s, nullptr);
  ippiMulPack_32f_C1IR(k.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H});
  ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, spec.s, nullptr);
}

template <bool kFrame>
void BM_DftConvolution(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  Spec spec(W, H);
  const Plane P = inputPlane(Input::Highlights, W, H), K = inputPlane(Input::Kernel, W, H);
  Plane p(P.size()), k(K.size());
  for (auto _ : state) {
    double t = 0.0;
    for (int channel = 0; channel < (kFrame ? 3 : 1); ++channel) {
      p = P;
      k = K;
      const auto t0 = Clock::now();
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
  const std::size_t nReal = static_cast<std::size_t>(W) * H, nSpec = static_cast<std::size_t>(W / 2 + 1) * H;
  float* p = fftwf_alloc_real(nReal);
  float* k = fftwf_alloc_real(nReal);
  fftwf_complex* sp = fftwf_alloc_complex(nSpec);
  fftwf_complex* sk = fftwf_alloc_complex(nSpec);
  fftwf_plan fwd = fftwf_plan_dft_r2c_2d(H, W, p, sp, FFTW_MEASURE);
  fftwf_plan inv = fftwf_plan_dft_c2r_2d(H, W, sp, p, FFTW_MEASURE);
  const Plane P = inputPlane(Input::Highlights, W, H), K = inputPlane(Input::Kernel, W, H);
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
  b->Args({3008, 2160})->Args({6000, 4320})->UseManualTime()->Unit(benchmark::kMillisecond);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK_TEMPLATE(BM_DftForward, Input::Dense)->Name("BM_DftForward")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_DftForward, Input::Highlights)->Name("BM_DftForwardHighlights")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_DftForward, Input::Kernel)->Name("BM_DftForwardKernel")->Apply(sizes);
BENCHMARK(BM_DftInverse)->Apply(sizes);
BENCHMARK(BM_DftProduct)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_DftConvolution, false)->Name("BM_DftConvolution")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_DftConvolution, true)->Name("BM_DftFrame")->Apply(sizes);
BENCHMARK(BM_DftSpecCreateNewSize)->Apply(sizes)->Iterations(2);
BENCHMARK(BM_DftSpecCreateSeenSize)->Apply(sizes);
BENCHMARK(BM_DftFloorFftw2d)->Apply(sizes)->Iterations(3);

}  // namespace
