// The renderer on a 1920 × 1080 frame with the parameters' defaults: the whole render in 8 bpc and
// in float, and each stage of one channel's pass on its own.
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
#include "effect/render/StarRenderer.h"
#include "effect/render/WorkBuffer.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A grey gradient with a sprinkle of white pixels, so that the highlight gate does real work.
template <class Pixel>
struct Frame {
    std::vector<Pixel> pixels;
    PF_LayerDef world;

    Frame(Pixel (*make)(float level), bool sprinkle) : pixels(std::size_t{kWidth} * kHeight) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool white = sprinkle && x % 97 == 0 && y % 89 == 0;
                pixels[static_cast<std::size_t>(y) * kWidth + x] = make(white ? 1.0f : 0.8f * x / kWidth);
            }
        world = PF_LayerDef{pixels.data(), static_cast<A_long>(kWidth * sizeof(Pixel)), kWidth, kHeight,
                            PF_LRect{0, 0, kWidth, kHeight}, 0};
    }
};

PF_Pixel8 Make8(float level) {
    const auto v = static_cast<A_u_char>(level * 255.0f);
    return PF_Pixel8{255, v, v, v};
}
PF_PixelFloat MakeFloat(float level) { return PF_PixelFloat{1.0f, level, level, level}; }

template <class Pixel>
void WholeRender(benchmark::State& state, Pixel (*make)(float), PF_PixelFormat format) {
    Frame<Pixel> in(make, true), out(make, false);
    RunStarPipeline(&in.world, &out.world, format);  // the first transform of a size plans it
    for (auto _ : state) {
        RunStarPipeline(&in.world, &out.world, format);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}

void BM_Render8bpc(benchmark::State& state) { WholeRender(state, Make8, PF_PixelFormat_ARGB32); }
void BM_RenderFloat(benchmark::State& state) { WholeRender(state, MakeFloat, PF_PixelFormat_ARGB128); }

const RenderSizes kSizes = ComputeRenderSizes(kWidth, kHeight);

std::size_t PlaneCount() { return static_cast<std::size_t>(kSizes.W) * kSizes.H; }

template <class Pixel>
void Highlights(benchmark::State& state, Pixel (*make)(float), PF_PixelFormat format) {
    Frame<Pixel> in(make, true);
    g_TotalWidth = kSizes.W;
    WorkBuffer plane = AllocateZeroedFloats(PlaneCount());
    for (auto _ : state) {
        ExtractHighlights(&in.world, format, 0, plane.get(), kSizes.H);
        benchmark::ClobberMemory();
    }
}

void BM_Highlights8bpc(benchmark::State& state) { Highlights(state, Make8, PF_PixelFormat_ARGB32); }
void BM_HighlightsFloat(benchmark::State& state) { Highlights(state, MakeFloat, PF_PixelFormat_ARGB128); }

void BM_Kernel(benchmark::State& state) {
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
        state.PauseTiming();
        WorkBuffer kernel = AllocateZeroedFloats(PlaneCount());
        kernel[0] = 1.0f;
        state.ResumeTiming();
        TransformPlaneForward(plane.get(), kSizes.W, spec);
        ConvolvePlane(plane.get(), std::move(kernel), kSizes.W, kSizes.H, spec);
        benchmark::ClobberMemory();
    }
    ippiDFTFree_R_32f(spec);
}

void BM_DftSpecCreation(benchmark::State& state) {
    for (auto _ : state) {
        IppiDFTSpec_R_32f* spec = nullptr;
        ippiDFTInitAlloc_R_32f(&spec, IppiSize{kSizes.W, kSizes.H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
        ippiDFTFree_R_32f(spec);
    }
}

void BM_Copy(benchmark::State& state) {
    WorkBuffer plane = AllocateZeroedFloats(PlaneCount());
    WorkBuffer effect = AllocateZeroedFloats(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        CopyChannelToEffect(plane.get(), kSizes.W, kSizes, 1, effect.get());
        benchmark::ClobberMemory();
    }
}

template <class Pixel>
void Composite(benchmark::State& state, Pixel (*make)(float), PF_PixelFormat format) {
    Frame<Pixel> in(make, true), out(make, false);
    std::vector<float> effect(std::size_t{kWidth} * kHeight * 3, 0.01f);
    for (auto _ : state) {
        CompositeOutput(&in.world, &out.world, format, effect.data());
        benchmark::ClobberMemory();
    }
}

void BM_Composite8bpc(benchmark::State& state) { Composite(state, Make8, PF_PixelFormat_ARGB32); }
void BM_CompositeFloat(benchmark::State& state) { Composite(state, MakeFloat, PF_PixelFormat_ARGB128); }

}  // namespace

BENCHMARK(BM_Render8bpc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Highlights8bpc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightsFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DftSpecCreation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Composite8bpc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeFloat)->Unit(benchmark::kMillisecond);
