// The render's sizes and its frequency-domain convolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "effect/render/Convolution.h"
#include "effect/render/RenderSizes.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Frames that fit the 32-bit sizes also give their padded sides and distance scale.
TEST(RenderSizes, PaddedSidesDistanceScaleAndLimits) {
    const struct { const char* name; int w, h; bool fits; int m, W, H; float d; } cases[] = {
        {"hd1080", 1920, 1080, true, 1080, 3008, 2160, 0.37037036f}, {"uhd2160", 3840, 2160, true, 2160, 6000, 4320, 0.18518518f},
        {"wide100x50", 100, 50, true, 50, 160, 112, 8.0f},           {"onePixel", 1, 1, true, 1, 16, 16, 400.0f},
        {"alreadyMultiple16", 16, 16, true, 16, 32, 32, 25.0f},      {"squareOneLarger", 11585, 11585, false, 0, 0, 0, 0},
        {"largestSquare", 11584, 11584, true, 11584, 23168, 23168, 400.0f / 11584.0f},
        // 12·w·h crosses 2^31 while the plane, 128·W bytes, does not.
        {"effectBufferBound", 11184811, 16, false, 0, 0, 0, 0},
        {"effectBufferJustFits", 11184810, 16, true, 16, 11184832, 32, 25.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(FrameFitsRenderLimits(k.w, k.h), k.fits);
        if (!k.fits) continue;
        const RenderSizes s = ComputeRenderSizes(k.w, k.h);
        EXPECT_TRUE(s.w == k.w && s.h == k.h && s.m == k.m && s.W == k.W && s.H == k.H) << s.m << " " << s.W << " " << s.H;
        EXPECT_EQ(s.d, k.d);
    }
}

// Multiples of 16 that are not powers of two, like the renderer's sides.
constexpr int kW = 48, kH = 32;

// Against the circular convolution summed directly in double precision; random planes reach
// every spectral element and every wrap of the kernel's offsets.
TEST(Convolution, MatchesDirectDoublePrecisionConvolution) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> P(kW * kH), K(kW * kH);
    for (std::size_t n = 0; n < P.size(); ++n) P[n] = value(rng), K[n] = value(rng);
    std::vector<double> direct(kW * kH, 0.0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int j = 0; j < kH; ++j)
                for (int i = 0; i < kW; ++i) direct[y * kW + x] += double(P[j * kW + i]) * K[(y - j + kH) % kH * kW + (x - i + kW) % kW];
    IppiDFTSpec_R_32f* spec = nullptr;
    ippiDFTInitAlloc_R_32f(&spec, IppiSize{kW, kH}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
    ASSERT_NE(spec, nullptr);
    WorkBuffer kernel = AllocateZeroedFloats(K.size());
    std::copy(K.begin(), K.end(), kernel.get());
    TransformPlaneForward(P.data(), kW, spec);
    ConvolvePlane(P.data(), std::move(kernel), kW, kH, spec);
    ippiDFTFree_R_32f(spec);
    ErrorMeter e;
    for (int n = 0; n < kW * kH; ++n) e.Add(P[n], direct[n]);
    EXPECT_TRUE(e.Within(1e-5));
}

}  // namespace
