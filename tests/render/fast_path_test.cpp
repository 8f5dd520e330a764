#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effect/render/ConvolutionLayout.h"
#include "effect/render/StarPipelineLayout.h"
#include "effect/render/StarRenderer.h"
#include "tests/render/RenderTestSupport.h"

namespace {

struct SideCase {
    const char* name;
    int side, smooth;
};

TEST(ConvolutionLayout, SmoothSides) {
    const SideCase cases[] = {{"hd1080Width", 3008, 3024}, {"hd1080Height", 2160, 2160}, {"uhdWidth", 6000, 6000},
                              {"uhdHeight", 4320, 4320},   {"elevenTimes16", 176, 192},  {"below16", 1, 16}};
    for (const SideCase& k : cases) EXPECT_EQ(SmoothSideAtLeast(k.side), k.smooth) << k.name;
}

struct ExtentCase {
    const char* name;
    float x, y;
    Span columns, rows;
};

// Both pixels of every step count, as does the origin.
TEST(ConvolutionLayout, KernelExtentCoversEveryDrawnPixel) {
    const ExtentCase cases[] = {{"xMajorSecondRowBelow", 3, 1, {0, 3}, {0, 2}},
                                // The running sum ends at -5.96e-8, not at 0: the last step covers rows -1 and 0.
                                {"drawnFromTheFarEndWithDrift", -5, -2, {-5, 0}, {-2, 0}},
                                {"verticalSecondColumnRight", 0, 4, {0, 1}, {0, 4}},
                                {"zeroLength", 0, 0, {0, 0}, {0, 1}}};
    for (const ExtentCase& k : cases) {
        StarRays rays;
        rays.count = 1;
        rays.ray[0] = StarRay{k.x, k.y, 1.0f};
        const KernelExtent e = MeasureKernelExtent(rays);
        EXPECT_TRUE(e.columns.low == k.columns.low && e.columns.high == k.columns.high) << k.name;
        EXPECT_TRUE(e.rows.low == k.rows.low && e.rows.high == k.rows.high) << k.name;
    }
}

struct PeriodCase {
    const char* name;
    std::int64_t n;
    Span highlights;
    std::int64_t kept;
    Span kernel;
    bool linear;
};

TEST(ConvolutionLayout, PeriodKeepsLinearOnlyBelowItsBounds) {
    const PeriodCase cases[] = {{"keptReachBelowPeriod", 20, {0, 9}, 10, {-10, 10}, true},
                                {"keptReachMeetsPeriod", 20, {0, 9}, 10, {-11, 10}, false},
                                {"highlightReachMeetsPeriod", 20, {0, 10}, 10, {-10, 10}, false},
                                {"shiftedHighlights", 20, {5, 9}, 10, {-14, 10}, true},
                                {"noHighlights", 20, {0, -1}, 10, {-100, 100}, true}};
    for (const PeriodCase& k : cases) EXPECT_EQ(PeriodKeepsLinear(k.n, k.highlights, k.kept, k.kernel), k.linear) << k.name;
}

float Channel(const PF_PixelFloat& p, int c) { return c == 0 ? p.red : c == 1 ? p.green : p.blue; }

// A 90 × 84 output: W = H = 176 = 16 × 11, whose smooth side is 192. Rays reach m = 84, so the
// 176-period plane has just the margin for aspects up to 1; the placement and the aspect decide.
// The padded sides are those of the "4-pointed star", whose rays reach both axes; every type must
// render the same on its own layout as on the render's own size.
struct LayoutCase {
    const char* name;
    float aspect;
    int inputW, inputH, xOffset, yOffset;
    bool widthPadded, heightPadded;
};

class FastPath : public ::testing::TestWithParam<LayoutCase> {
protected:
    static constexpr int kW = 90, kH = 84;

    void SetUp() override {
        ResetRenderSettings();
        g_Power = 0.001f;  // rays bright to their ends
        g_BlendOriginal = 0.0f;
        g_GMul = 0.5f;
    }
};

// Highlights in the corners and the middle of the input, where any aliasing would show first.
TestWorld<PF_PixelFloat> Highlights(int w, int h) {
    TestWorld<PF_PixelFloat> world(w, h);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1},
                               std::pair{w / 2, h / 3}})
        world.at(x, y) = PF_PixelFloat{1, 1, 0.5f, 2};
    return world;
}

TEST_P(FastPath, ChosenLayoutRendersWhatTheOwnSizeGivesForEveryType) {
    const LayoutCase& k = GetParam();
    g_Aspect = k.aspect;
    g_XOffset = k.xOffset;
    g_YOffset = k.yOffset;
    TestWorld<PF_PixelFloat> in = Highlights(k.inputW, k.inputH), fast(kW, kH), exact(kW, kH);
    const RenderSizes s = ComputeRenderSizes(kW, kH);
    ASSERT_EQ(s.W, 176);
    ASSERT_EQ(s.H, 176);
    const Span columns = PlacedColumns(in.world(), s, k.xOffset), rows = PlacedRows(in.world(), s, k.yOffset);

    for (int type = 1; type <= 12; ++type) {
        g_Type = type;
        const ConvolutionLayout chosen =
            ChooseConvolutionLayout(s, columns, rows, ListStarRays(g_Type, g_Angle, g_Aspect, s.m));
        if (type == 2) {
            EXPECT_EQ(chosen.W, k.widthPadded ? 192 : 176);
            EXPECT_EQ(chosen.H, k.heightPadded ? 192 : 176);
        }

        RunStarPipeline(in.world(), fast.world(), PF_PixelFormat_ARGB128);
        RunStarPipelineWithLayout(in.world(), exact.world(), PF_PixelFormat_ARGB128, OwnSizeLayout(s, columns, rows));
        double peak = 0, err = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < 3; ++c) {
                    peak = std::max(peak, std::fabs(double(Channel(exact.at(x, y), c))));
                    err = std::max(err, std::fabs(double(Channel(fast.at(x, y), c)) - Channel(exact.at(x, y), c)));
                }
        EXPECT_GT(peak, 0.0) << "type " << type;
        EXPECT_LT(err, 2e-6 * peak) << "type " << type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TypesAspectsPlacements, FastPath,
    ::testing::Values(LayoutCase{"square", 1.0f, 90, 84, 0, 0, true, true},
                      LayoutCase{"aspect10to11", 10.0f / 11.0f, 90, 84, 0, 0, true, true},
                      LayoutCase{"aspect2RowsTooLong", 2.0f, 90, 84, 0, 0, true, false},
                      LayoutCase{"smallInputOffset", 1.0f, 80, 70, 3, 2, true, true},
                      LayoutCase{"offsetAspect10to11", 10.0f / 11.0f, 70, 60, 5, 7, true, true},
                      LayoutCase{"offsetIntoTheMargin", 1.0f, 80, 70, 60, 50, false, false},
                      LayoutCase{"negativeOffsetAspect2", 2.0f, 90, 84, -4, -3, true, false},
                      LayoutCase{"inputLargerThanOutput", 1.0f, 120, 100, 0, 0, false, false}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
