/*
 * Table-driven check of FrameFitsRenderLimits and ComputeRenderSizes. Each row gives a frame,
 * whether it fits, and, for frames that fit with both sides positive, the expected m, padded W and
 * H, and distance scale d. In every sized row, d is 400 / m.
 */
#include "effect/render/RenderSizes.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase {
    const char* name;
    int w, h;
    bool fits;  // 4·W·H and 12·w·h below 2^31; the sizes are checked only for frames that fit
    int m, W, H;
    float d;
};

class RenderSizesTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RenderSizesTable, PaddedSidesDistanceScaleAndLimits) {
    const SizeCase& k = GetParam();
    ASSERT_EQ(FrameFitsRenderLimits(k.w, k.h), k.fits);
    // Zero and negative frames pass the fit check but are never sized, so the test ends here for
    // them.
    if (!k.fits || k.w <= 0 || k.h <= 0) return;
    const RenderSizes s = ComputeRenderSizes(k.w, k.h);
    EXPECT_EQ(s.w, k.w);
    EXPECT_EQ(s.h, k.h);
    EXPECT_EQ(s.m, k.m);
    EXPECT_EQ(s.W, k.W);
    EXPECT_EQ(s.H, k.H);
    // The floats are compared exactly, so each expected d must be the same float that 400 / m
    // gives, for example 400 / 1080 = 0.37037036f.
    EXPECT_EQ(s.d, k.d);
}

// The bound rows pin the 2^31 limit: 12 · 16 · 11184811 = 2,147,483,712 goes past 2,147,483,648,
// while 12 · 16 · 11184810 = 2,147,483,520 stays below it.
INSTANTIATE_TEST_SUITE_P(
    Frames, RenderSizesTable,
    ::testing::Values(SizeCase{"hd1080", 1920, 1080, true, 1080, 3008, 2160, 0.37037036f},
                      SizeCase{"uhd2160", 3840, 2160, true, 2160, 6000, 4320, 0.18518518f},
                      SizeCase{"wide100x50", 100, 50, true, 50, 160, 112, 8.0f},
                      SizeCase{"tall50x100", 50, 100, true, 50, 112, 160, 8.0f},
                      SizeCase{"onePixel", 1, 1, true, 1, 16, 16, 400.0f},
                      SizeCase{"alreadyMultiple16", 16, 16, true, 16, 32, 32, 25.0f},
                      SizeCase{"largestSquare", 11584, 11584, true, 11584, 23168, 23168, 400.0f / 11584.0f},
                      SizeCase{"squareOneLarger", 11585, 11585, false, 0, 0, 0, 0},
                      // 12·w·h crosses 2^31 while the plane, 128·W bytes, does not.
                      SizeCase{"effectBufferBound", 11184811, 16, false, 0, 0, 0, 0},
                      SizeCase{"effectBufferJustFits", 11184810, 16, true, 16, 11184832, 32, 25.0f},
                      SizeCase{"longThinPlaneBound", 33554432, 1, false, 0, 0, 0, 0},
                      SizeCase{"extreme", 2147483647, 2147483647, false, 0, 0, 0, 0},
                      SizeCase{"extremeWidth", 2147483647, 1, false, 0, 0, 0, 0},
                      SizeCase{"emptyFitsAndIsSkipped", 0, 100, true, 0, 0, 0, 0},
                      SizeCase{"negative", -5, 100, true, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
