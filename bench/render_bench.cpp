// Each stage of one channel's pass of the renderer on its own, on a 1920 × 1080 frame with the
// parameters' defaults (the whole render is in perf_bench.cpp).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "effect/render/ChannelCopy.h"
#include "effect/render/Composite.h"
#include "effect/render/Convolution.h"
#include "effect/render/Highlights.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/RenderSizes.h"
#include "effect/render/StarKernel.h"
#include "effect/render/WorkBuffer.h"
#include "bench/BenchFrames.h"

namespace {

// One fixed frame size for every stage benchmark in this file, so their times can be compared with
// each other.
constexpr int kWidth = 1920, kHeight = 1080;

// Computed once during static initialisation; every benchmark below reads its W, H, m and d.
const RenderSizes kSizes = ComputeRenderSizes(kWidth, kHeight);

// The W × H product is formed in size_t, after widening, not in int.
std::size_t PlaneCount() { return static_cast<std::size_t>(kSizes.W) * kSizes.H; }

template <class Pixel>
void Highlights(benchmark::State& state, Pixel (*make)(float), PF_PixelFormat format) {
    Frame<Pixel> in(kWidth, kHeight, make, true);
    // g_TotalWidth is a global the stages read, so it is set to W before any plane is written;
    // BM_Copy sets the same value.
    g_TotalWidth = kSizes.W;
    WorkBuffer plane = AllocateZeroedFloats(PlaneCount());
    for (auto _ : state) {
        ExtractHighlights(&in.world, format, 0, plane.get(), kSizes.H);
        // Keeps the writes into the plane from being discarded as unused, since nothing reads
        // them.
        benchmark::ClobberMemory();
    }
}

void BM_Highlights8bpc(benchmark::State& state) { Highlights(state, Make8, PF_PixelFormat_ARGB32); }
void BM_HighlightsFloat(benchmark::State& state) { Highlights(state, MakeFloat, PF_PixelFormat_ARGB128); }

void BM_Kernel(benchmark::State& state) {
    // The kernel builder reads `power`, so the default g_Power is copied in first; each iteration
    // builds and frees a whole W × H kernel.
    power = g_Power;
    for (auto _ : state) {
        WorkBuffer kernel = BuildStarKernel(0, kSizes.W, kSizes.H, kSizes.m, kSizes.d);
        benchmark::DoNotOptimize(kernel.get());
    }
}

// The plane's forward transform, the kernel's, the product and the inverse of one channel; the
// DFT spec is made once, outside the timing.
void BM_Convolution(benchmark::State& state) {
    IppiDFTSpec_R_32f* spec = nullptr;
    ippiDFTInitAlloc_R_32f(&spec, IppiSize{kSizes.W, kSizes.H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
    WorkBuffer plane = AllocateZeroedFloats(PlaneCount());
    for (auto _ : state) {
        // ConvolvePlane takes the kernel by move, so each pass needs a fresh one. Allocating it
        // and setting a single 1 at index 0 are kept outside the timing.
        state.PauseTiming();
        WorkBuffer kernel = AllocateZeroedFloats(PlaneCount());
        kernel[0] = 1.0f;
        state.ResumeTiming();
        TransformPlaneForward(plane.get(), kSizes.W, spec);
        ConvolvePlane(plane.get(), std::move(kernel), kSizes.W, kSizes.H, spec);
        benchmark::ClobberMemory();
    }
    // The spec outlives every iteration and is freed only after the loop.
    ippiDFTFree_R_32f(spec);
}

// Times creating and freeing a spec together, which is the cost BM_Convolution leaves out of its
// timing.
void BM_DftSpecCreation(benchmark::State& state) {
    for (auto _ : state) {
        IppiDFTSpec_R_32f* spec = nullptr;
        ippiDFTInitAlloc_R_32f(&spec, IppiSize{kSizes.W, kSizes.H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
        ippiDFTFree_R_32f(spec);
    }
}

void BM_Copy(benchmark::State& state) {
    g_TotalWidth = kSizes.W;
    WorkBuffer plane = AllocateZeroedFloats(PlaneCount());
    // Three floats per pixel of the w × h frame, not of the W × H plane.
    WorkBuffer effect = AllocateZeroedFloats(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        // Copies channel index 1 of the three.
        CopyChannelToEffect(plane.get(), kSizes, 1, effect.get());
        benchmark::ClobberMemory();
    }
}

template <class Pixel>
void Composite(benchmark::State& state, Pixel (*make)(float), PF_PixelFormat format) {
    Frame<Pixel> in(kWidth, kHeight, make, true), out(kWidth, kHeight, make, false);
    // Every effect sample is 0.01, so each pass composites the same input.
    std::vector<float> effect(std::size_t{kWidth} * kHeight * 3, 0.01f);
    for (auto _ : state) {
        CompositeOutput(&in.world, &out.world, format, effect.data());
        benchmark::ClobberMemory();
    }
}

void BM_Composite8bpc(benchmark::State& state) { Composite(state, Make8, PF_PixelFormat_ARGB32); }
void BM_CompositeFloat(benchmark::State& state) { Composite(state, MakeFloat, PF_PixelFormat_ARGB128); }

}  // namespace

// Automatic timing; BM_Convolution's paused sections stay outside what is reported.
BENCHMARK(BM_Highlights8bpc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightsFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DftSpecCreation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Composite8bpc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeFloat)->Unit(benchmark::kMillisecond);
