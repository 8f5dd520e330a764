/*
 * Runs the star render pipeline end to end on small test worlds and checks its output against the
 * kernel builder: one white highlight rendered in float, 8 bpc and 16 bpc, the same highlight
 * under an input offset, and the buffers used by skipped and full runs. StreakSettings sets the
 * shared g_ render settings that RunStarPipeline reads, and each test calls it before any run. The
 * float render is the reference: the integer formats are checked against it through a square-law
 * interval, and the float output itself against the highlight times each channel's kernel.
 */
#include "effect/render/StarRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/render/RenderSizes.h"
#include "effect/render/StarKernel.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Only (x, y) is set to 1 in all four channels; every other pixel stays as TestWorld constructs
// it.
TestWorld<PF_PixelFloat> OneHighlight(int w, int h, int x, int y) {
    TestWorld<PF_PixelFloat> world(w, h);
    world.at(x, y) = PF_PixelFloat{1, 1, 1, 1};
    return world;
}

// A "Streak" at Angle 0: its rays run along the highlight's row.
void StreakSettings() {
    BrightFloatRenderSettings();
    g_Type = 1;
    g_Angle = 0.0f;
}

// White weighs differently in each format, but every integer output is the square root of the
// float render scaled by its own highlight value: q stands for an effect in [(q / full)², ((q + 1) / full)²].
TEST(Pipeline, OneHighlightRendersOneStarAlikeInEveryFormat) {
    StreakSettings();
    constexpr int w = 64, h = 16, px = 30, py = 8;
    TestWorld<PF_PixelFloat> inF = OneHighlight(w, h, px, py), outF(w, h);
    TestWorld<PF_Pixel8> in8(w, h), out8(w, h);
    TestWorld<PF_Pixel16> in16(w, h), out16(w, h);
    in8.at(px, py) = PF_Pixel8{255, 255, 255, 255};
    in16.at(px, py) = PF_Pixel16{32768, 32767, 32767, 32767};
    RunStarPipeline(in8.world(), out8.world(), k8);
    RunStarPipeline(in16.world(), out16.world(), k16);
    RunStarPipeline(inF.world(), outF.world(), kF);
    const RenderSizes s = ComputeRenderSizes(w, h);
    // The run must leave the total width and distance multiplier equal to what ComputeRenderSizes
    // gives for this frame, so the kernel built below matches the one the pipeline used.
    EXPECT_TRUE(power == g_Power && g_TotalWidth == s.W && g_DistMultiplier == s.d);
    // These factors relate the float output to the effect each integer format carries; the
    // tolerance is 1e-5 of the highlight pixel's red, rescaled to the 8 bpc scale.
    const double vF = 0.34705961f, v8 = 0.63833183f, v16 = 0.63692570f, tolerance = 1e-5 * outF.at(px, py).red * v8 / vF;
    // An integer output q passes when the effect lies in [(q / full)², ((q + 1) / full)²], widened
    // by the tolerance: for q = 128 and full = 255, that is about [0.25196, 0.25592].
    const auto consistent = [tolerance](double effect, int q, double full) {
        return effect >= (q / full) * (q / full) - tolerance && effect <= ((q + 1) / full) * ((q + 1) / full) + tolerance;
    };
    for (int c = 0; c < 3; ++c) {
        const WorkBuffer kernel = BuildStarKernel(c, s.W, s.H, s.m, s.d);
        ErrorMeter e;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double f = Channel(outF.at(x, y), c);
                // The kernel is centred on its origin and wraps, so adding H and W before the
                // modulo keeps negative offsets in range: with y = 0 and py = 8, the row read is H
                // − 8.
                e.Add(f, vF * kernel[(y - py + s.H) % s.H * s.W + (x - px + s.W) % s.W]);
                ASSERT_TRUE(consistent(f * v8 / vF, Channel(out8.at(x, y), c), 255.0)) << "8 bpc " << x << "," << y;
                ASSERT_TRUE(consistent(f * v16 / vF, Channel(out16.at(x, y), c), 32767.0)) << "16 bpc " << x << "," << y;
            }
        EXPECT_TRUE(e.Within(1e-5)) << "the highlight times channel " << c << "'s kernel";
    }
}

// The 32 × 16 input is smaller than the 64 × 32 output; setting g_XOffset and g_YOffset between
// two runs must shift every output pixel by (dx, dy) and change nothing else.
TEST(Pipeline, AnInputOffsetMovesTheStar) {
    StreakSettings();
    constexpr int w = 64, h = 32, dx = 7, dy = 4;
    TestWorld<PF_PixelFloat> in = OneHighlight(32, 16, 10, 5), still(w, h), moved(w, h);
    RunStarPipeline(in.world(), still.world(), kF);
    g_XOffset = dx;
    g_YOffset = dy;
    RunStarPipeline(in.world(), moved.world(), kF);
    ErrorMeter e;
    // The bounds keep (x + dx, y + dy) inside the output, so the pixels the shift pushes past the
    // edge are not compared.
    for (int y = 0; y + dy < h; ++y)
        for (int x = 0; x + dx < w; ++x)
            for (int c = 0; c < 3; ++c) e.Add(Channel(moved.at(x + dx, y + dy), c), Channel(still.at(x, y), c));
    // The second check makes sure the star was actually drawn, so an all-zero pair of renders
    // cannot pass the comparison.
    EXPECT_TRUE(e.Within(1e-5) && still.at(10, 5).red > 0.1f);
}

TEST(PipelineResources, NeverMoreThanThreeBuffersAndSkippedOutputsStayUntouched) {
    StreakSettings();
    // A white 8 bpc source over an output holding a pattern that any write would disturb.
    TestWorld<PF_Pixel8> in(20, 12), out(20, 12);
    in.Fill(PF_Pixel8{255, 255, 255, 255});
    const PF_Pixel8 pattern{1, 2, 3, 4};
    out.Fill(pattern);
    const auto untouched = [&] {
        for (int n = 0; n < 20 * 12; ++n)
            if (std::memcmp(&out.at(n % 20, n / 20), &pattern, sizeof pattern) != 0) return false;
        return true;
    };
    // The live count is taken before any run, because buffers already live elsewhere in the
    // process would otherwise count against the three-buffer peak.
    const std::size_t baselineLive = GetWorkBufferCounters().live;
    RunStarPipeline(in.world(), out.world(), PF_PixelFormat_INVALID);
    ResetWorkBufferCounters();
    // Zero and negative sides, 11585 squared and the extreme width are frames that the limits
    // reject, so every run in this loop must return before allocating anything.
    for (const auto& [w, h] : {std::pair{0, 12}, std::pair{20, 0}, std::pair{-3, 12}, std::pair{11585, 11585}, std::pair{2147483647, 16}}) {
        PF_LayerDef output = *out.world();
        output.width = w;
        output.height = h;
        RunStarPipeline(in.world(), &output, k8);
    }
    RunStarPipeline(nullptr, out.world(), k8);
    RunStarPipeline(in.world(), nullptr, k8);
    EXPECT_TRUE(GetWorkBufferCounters().allocated == 0u && untouched()) << "skipped without any buffer or transform";
    ResetWorkBufferCounters();
    RunStarPipeline(in.world(), out.world(), k8);
    const WorkBufferCounters n = GetWorkBufferCounters();
    // That makes seven allocations in all: one for the effect buffer and, for each of the three
    // channels, one for the plane and one for the kernel.
    EXPECT_EQ(n.allocated, 7u) << "the effect buffer, then a plane and a kernel per channel";
    // At most three buffers are live at once, everything is freed by the end, and this time the
    // output was written.
    EXPECT_TRUE(n.peakLive - baselineLive <= 3u && n.live == baselineLive && !untouched());
    // 20 × 12 convolves at 32 × 32: 12·w·h + 8·W·H bytes at the peak.
    EXPECT_EQ(n.peakLiveBytes - n.liveBytes, 12u * 20 * 12 + 8u * 32 * 32);
}

}  // namespace
