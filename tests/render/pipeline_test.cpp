#include "effect/render/StarRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "effect/render/Highlights.h"
#include "effect/render/RenderSizes.h"
#include "effect/render/StarKernel.h"
#include "effect/render/WorkBuffer.h"
#include "tests/render/RenderTestSupport.h"

namespace {

constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32, k16 = PF_PixelFormat_ARGB64, kF = PF_PixelFormat_ARGB128;

float Channel(const PF_PixelFloat& p, int c) { return c == 0 ? p.red : c == 1 ? p.green : p.blue; }
template <class Pixel>
int Channel(const Pixel& p, int c) { return c == 0 ? p.red : c == 1 ? p.green : p.blue; }

// Float output with no source blend is the effect buffer itself, so these tests read the
// convolved channels straight from the output. A slow falloff keeps rays bright to their ends.
class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRenderSettings();
        g_Type = 1;  // "Streak"
        g_Angle = 0.0f;
        g_Power = 0.001f;
        g_BlendOriginal = 0.0f;
        g_GMul = 0.5f;
        g_BMul = 0.25f;
    }
    static TestWorld<PF_PixelFloat> OneHighlight(int w, int h, int x, int y) {
        TestWorld<PF_PixelFloat> world(w, h);
        world.at(x, y) = PF_PixelFloat{1, 1, 1, 1};
        return world;
    }
};

TEST_F(Pipeline, OneHighlightRendersItsValueTimesEachChannelsKernel) {
    constexpr int w = 64, h = 16, px = 30, py = 8;
    TestWorld<PF_PixelFloat> in = OneHighlight(w, h, px, py), out(w, h);
    RunStarPipeline(in.world(), out.world(), kF);
    const RenderSizes s = ComputeRenderSizes(w, h);
    EXPECT_TRUE(power == g_Power && g_TotalWidth == s.W && g_DistMultiplier == s.d);

    for (int c = 0; c < 3; ++c) {
        std::vector<float> highlight(s.W * s.H, 0.0f);
        ExtractHighlights(in.world(), kF, c, highlight.data(), s.H);
        const WorkBuffer kernel = BuildStarKernel(c, s.W, s.H, s.m, s.d);
        double peak = 0, err = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double expected = double(highlight[py * s.W + px]) * kernel[(y - py + s.H) % s.H * s.W + (x - px + s.W) % s.W];
                peak = std::max(peak, std::fabs(expected));
                err = std::max(err, std::fabs(Channel(out.at(x, y), c) - expected));
            }
        EXPECT_GT(peak, 0.0) << "channel " << c;
        EXPECT_LT(err, 1e-5 * peak) << "channel " << c;
    }
    // The colour filter shows directly at the centre, where all channels share one colour.
    EXPECT_NEAR(out.at(px, py).green / out.at(px, py).red, 0.5, 1e-4);
    EXPECT_NEAR(out.at(px, py).blue / out.at(px, py).red, 0.25, 1e-4);

    const StarRays rays = ListStarRays(g_Type, g_Angle, g_Aspect, s.m);
    ASSERT_EQ(rays.count, 2);
    for (int r = 0; r < rays.count; ++r) {
        const int endX = px + int(rays.ray[r].x), beyondX = endX + (rays.ray[r].x > 0 ? 1 : -1);
        ASSERT_EQ(rays.ray[r].y, 0.0f);
        EXPECT_GT(out.at(endX, py).red, 0.5f * out.at(px, py).red) << "ray " << r << " reaches its end";
        EXPECT_LT(std::fabs(out.at(beyondX, py).red), 1e-4f * out.at(px, py).red) << "ray " << r << " stops there";
    }
}

// White weighs differently in each format, but every integer output is the square root of the
// float render scaled by its own highlight value: q stands for an effect in [(q / full)², ((q + 1) / full)²].
TEST_F(Pipeline, FormatsAgreeUpToTheirHighlightValues) {
    constexpr int w = 40, h = 24, px = 17, py = 9;
    TestWorld<PF_PixelFloat> inF = OneHighlight(w, h, px, py), outF(w, h);
    TestWorld<PF_Pixel8> in8(w, h), out8(w, h);
    TestWorld<PF_Pixel16> in16(w, h), out16(w, h);
    in8.at(px, py) = PF_Pixel8{255, 255, 255, 255};
    in16.at(px, py) = PF_Pixel16{32768, 32767, 32767, 32767};
    RunStarPipeline(inF.world(), outF.world(), kF);
    RunStarPipeline(in8.world(), out8.world(), k8);
    RunStarPipeline(in16.world(), out16.world(), k16);

    const double vF = 0.34705961f, v8 = 0.63833183f, v16 = 0.63692570f;
    const double tolerance = 1e-5 * outF.at(px, py).red * v8 / vF;
    const auto consistent = [tolerance](double effect, int q, double full) {
        return effect >= (q / full) * (q / full) - tolerance && effect <= ((q + 1) / full) * ((q + 1) / full) + tolerance;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const double f = Channel(outF.at(x, y), c);
                ASSERT_TRUE(consistent(f * v8 / vF, Channel(out8.at(x, y), c), 255.0)) << "8 bpc " << x << "," << y;
                ASSERT_TRUE(consistent(f * v16 / vF, Channel(out16.at(x, y), c), 32767.0)) << "16 bpc " << x << "," << y;
            }
}

TEST_F(Pipeline, AnInputOffsetMovesTheStarAndTypesWithoutRaysGiveNoEffect) {
    constexpr int w = 64, h = 32, dx = 7, dy = 4;
    TestWorld<PF_PixelFloat> in = OneHighlight(32, 16, 10, 5), still(w, h), moved(w, h);
    RunStarPipeline(in.world(), still.world(), kF);
    g_XOffset = dx;
    g_YOffset = dy;
    RunStarPipeline(in.world(), moved.world(), kF);
    double err = 0;
    for (int y = 0; y + dy < h; ++y)
        for (int x = 0; x + dx < w; ++x)
            for (int c = 0; c < 3; ++c)
                err = std::max(err, double(std::fabs(Channel(moved.at(x + dx, y + dy), c) - Channel(still.at(x, y), c))));
    EXPECT_GT(still.at(10, 5).red, 0.1f);
    EXPECT_LT(err, 1e-5 * still.at(10, 5).red);

    for (int type : {0, 13}) {
        g_Type = type;
        RunStarPipeline(in.world(), moved.world(), kF);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) ASSERT_EQ(Channel(moved.at(x, y), c), 0.0f) << "type " << type;
    }
}

// A white 8 bpc source over an output holding a pattern that any write would disturb.
class PipelineResources : public Pipeline {
protected:
    void SetUp() override {
        Pipeline::SetUp();
        in_.Fill(PF_Pixel8{255, 255, 255, 255});
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) out_.at(x, y) = PF_Pixel8{A_u_char(x), A_u_char(y), 9, 10};
        before_ = Pixels();
        baselineLive_ = GetWorkBufferCounters().live;
        ResetWorkBufferCounters();
    }
    void TearDown() override { FailNthWorkBufferAllocation(0); }
    bool OutputUntouched() {
        const std::vector<PF_Pixel8> now = Pixels();
        return std::memcmp(now.data(), before_.data(), now.size() * sizeof(PF_Pixel8)) == 0;
    }
    std::vector<PF_Pixel8> Pixels() {
        std::vector<PF_Pixel8> pixels;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) pixels.push_back(out_.at(x, y));
        return pixels;
    }

    TestWorld<PF_Pixel8> in_{20, 12}, out_{20, 12};
    std::vector<PF_Pixel8> before_;
    std::size_t baselineLive_ = 0;
};

TEST_F(PipelineResources, NeverMoreThanThreeBuffersAndEveryFailureFreesAll) {
    RunStarPipeline(in_.world(), out_.world(), k8);
    const WorkBufferCounters n = GetWorkBufferCounters();
    EXPECT_EQ(n.allocated, 7u) << "the effect buffer, then a plane and a kernel per channel";
    EXPECT_LE(n.peakLive - baselineLive_, 3u);
    EXPECT_EQ(n.live, baselineLive_);
    EXPECT_FALSE(OutputUntouched());

    out_.Fill(PF_Pixel8{1, 2, 3, 4});
    before_ = Pixels();
    for (std::size_t failing = 1; failing <= 7; ++failing) {
        FailNthWorkBufferAllocation(failing);
        EXPECT_THROW(RunStarPipeline(in_.world(), out_.world(), k8), std::bad_alloc) << "allocation " << failing;
        EXPECT_EQ(GetWorkBufferCounters().live, baselineLive_) << "allocation " << failing;
        EXPECT_TRUE(OutputUntouched()) << "allocation " << failing;
    }
}

TEST_F(PipelineResources, UnknownFormatEmptyOrOversizedOutputsStayUntouched) {
    RunStarPipeline(in_.world(), out_.world(), PF_PixelFormat_INVALID);
    EXPECT_TRUE(OutputUntouched());
    ResetWorkBufferCounters();
    for (const auto& [w, h] : {std::pair{0, 12}, std::pair{20, 0}, std::pair{-3, 12}, std::pair{11585, 11585},
                              std::pair{2147483647, 16}}) {
        PF_LayerDef output = *out_.world();
        output.width = w;
        output.height = h;
        RunStarPipeline(in_.world(), &output, k8);
    }
    RunStarPipeline(nullptr, out_.world(), k8);
    RunStarPipeline(in_.world(), nullptr, k8);
    EXPECT_EQ(GetWorkBufferCounters().allocated, 0u) << "skipped without any buffer or transform";
    EXPECT_TRUE(OutputUntouched());
}

}  // namespace
