#include <gtest/gtest.h>

#include "effect/render/ConvolutionLayout.h"
#include "effect/render/StarPipelineLayout.h"
#include "effect/render/StarRenderer.h"
#include "tests/render/RenderTestSupport.h"

namespace {

bool operator==(const Span& a, const Span& b) { return a.low == b.low && a.high == b.high; }

TEST(ConvolutionLayout, SmoothSidesKernelExtentAndLinearPeriods) {
    const struct { int side, smooth; } sides[] = {{3008, 3024}, {2160, 2160}, {6000, 6000}, {4320, 4320}, {176, 192}, {1, 16}};
    for (const auto& k : sides) EXPECT_EQ(SmoothSideAtLeast(k.side), k.smooth) << k.side;
    // Both pixels of every step count, as does the origin. Drawn from its far end, the ray to
    // (-5, -2) ends its running sum at -5.96e-8, not 0: its last step covers rows -1 and 0.
    const struct { const char* name; float x, y; Span columns, rows; } extents[] = {
        {"xMajorSecondRowBelow", 3, 1, {0, 3}, {0, 2}}, {"farEndWithDrift", -5, -2, {-5, 0}, {-2, 0}},
        {"verticalSecondColumnRight", 0, 4, {0, 1}, {0, 4}}, {"zeroLength", 0, 0, {0, 0}, {0, 1}},
    };
    for (const auto& k : extents) {
        StarRays rays;
        rays.count = 1;
        rays.ray[0] = StarRay{k.x, k.y, 1.0f};
        const KernelExtent e = MeasureKernelExtent(rays);
        EXPECT_TRUE(e.columns == k.columns && e.rows == k.rows) << k.name;
    }
    const struct { const char* name; std::int64_t n; Span highlights; std::int64_t kept; Span kernel; bool linear; } periods[] = {
        {"keptReachBelowPeriod", 20, {0, 9}, 10, {-10, 10}, true}, {"keptReachMeetsPeriod", 20, {0, 9}, 10, {-11, 10}, false},
        {"highlightReachMeetsPeriod", 20, {0, 10}, 10, {-10, 10}, false}, {"shiftedHighlights", 20, {5, 9}, 10, {-14, 10}, true},
        {"noHighlights", 20, {0, -1}, 10, {-100, 100}, true},
    };
    for (const auto& k : periods) EXPECT_EQ(PeriodKeepsLinear(k.n, k.highlights, k.kept, k.kernel), k.linear) << k.name;
}

// A 90 × 84 output: W = H = 176 = 16 × 11, whose smooth side is 192. Rays reach m = 84, so the
// 176-period plane has just the margin for aspects up to 1; the placement and the aspect decide.
// The padded sides are those of the "4-pointed star", whose rays reach both axes; every type must
// render the same on its own layout as on the render's own size.
TEST(FastPath, ChosenLayoutRendersWhatTheOwnSizeGivesForEveryType) {
    constexpr int kW = 90, kH = 84;
    const struct { const char* name; float aspect; int inputW, inputH, xOffset, yOffset; bool widthPadded, heightPadded; } cases[] = {
        {"square", 1.0f, 90, 84, 0, 0, true, true},                      {"aspect10to11", 10.0f / 11.0f, 90, 84, 0, 0, true, true},
        {"aspect2RowsTooLong", 2.0f, 90, 84, 0, 0, true, false},         {"smallInputOffset", 1.0f, 80, 70, 3, 2, true, true},
        {"offsetAspect10to11", 10.0f / 11.0f, 70, 60, 5, 7, true, true}, {"offsetIntoTheMargin", 1.0f, 80, 70, 60, 50, false, false},
        {"negativeOffsetAspect2", 2.0f, 90, 84, -4, -3, true, false},    {"inputLargerThanOutput", 1.0f, 120, 100, 0, 0, false, false},
    };
    for (const auto& k : cases) {
        BrightFloatRenderSettings();
        g_Aspect = k.aspect;
        g_XOffset = k.xOffset;
        g_YOffset = k.yOffset;
        TestWorld<PF_PixelFloat> in(k.inputW, k.inputH), fast(kW, kH), exact(kW, kH);
        // Highlights on the input's corners and edges, where any aliasing would show first.
        for (int x : {0, k.inputW / 2, k.inputW - 1})
            for (int y : {0, k.inputH / 3, k.inputH - 1}) in.at(x, y) = PF_PixelFloat{1, 1, 0.5f, 2};
        const RenderSizes s = ComputeRenderSizes(kW, kH);
        ASSERT_TRUE(s.W == 176 && s.H == 176);
        const Span columns = PlacedColumns(in.world(), s, k.xOffset), rows = PlacedRows(in.world(), s, k.yOffset);
        for (g_Type = 1; g_Type <= 12; ++g_Type) {
            const ConvolutionLayout chosen = ChooseConvolutionLayout(s, columns, rows, ListStarRays(g_Type, g_Angle, g_Aspect, s.m));
            if (g_Type == 2) {
                EXPECT_TRUE(chosen.W == (k.widthPadded ? 192 : 176) && chosen.H == (k.heightPadded ? 192 : 176)) << k.name;
            }
            RunStarPipeline(in.world(), fast.world(), kF);
            RunStarPipelineWithLayout(in.world(), exact.world(), kF, OwnSizeLayout(s, columns, rows));
            ErrorMeter e;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    for (int c = 0; c < 3; ++c) e.Add(Channel(fast.at(x, y), c), Channel(exact.at(x, y), c));
            EXPECT_TRUE(e.Within(2e-6)) << k.name << " type " << g_Type;
        }
    }
}

}  // namespace
