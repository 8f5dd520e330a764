// Star geometry and the star kernel plane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "effect/render/StarKernel.h"
#include "effect/render/WuLineSingle.h"
#include "tests/render/RenderTestSupport.h"

namespace {

TEST(StarRaysTest, EndPointsInDrawingOrder) {
    struct Row {
        const char* name;
        int type;
        float angle, aspect;
        int m;
        std::vector<StarRay> ends;
    };
    const float h = 0.83f, i = 0.71f, j = 0.92f, k = 0.79f, l = 0.75f, n = 0.91f, o = 0.86f;  // Hollywood
    const Row rows[] = {
        {"Streak at 0: the half turn is 3.14, not pi", 1, 0, 1, 1000, {{1000, 0, 1}, {-1000, 2, 1}}},
        {"Streak at 180", 1, 180, 1, 1000, {{-1000, 2, 1}, {1000, -3, 1}}},
        {"Streak, aspect 2", 1, 0, 2, 1000, {{1000, 0, 1}, {-1000, 3, 1}}},
        {"Streak, m = 1", 1, 0, 1, 1, {{1, 0, 1}, {-1, 0, 1}}},
        {"4-pointed at 0", 2, 0, 1, 1000, {{1000, 0, 1}, {1, 1000, 1}, {-1000, 2, 1}, {-2, -1000, 1}}},
        {"4-pointed at 23", 2, 23, 1, 1000, {{921, 391, 1}, {-390, 921, 1}, {-921, -389, 1}, {388, -922, 1}}},
        {"Vector at 0", 12, 0, 1, 1000,
         {{940, 342, 1}, {643, 766, 1}, {1, 1000, 1}, {-985, 175, 1},
          {-940, -340, 1}, {-644, -765, 1}, {-2, -1000, 1}, {984, -177, 1}}},
        {"North at 0, m = 500", 11, 0, 1, 500,
         {{500, 0, 1}, {0, 500, 0.6f}, {317, 387, 0.6f}, {387, 316, 1}, {-387, 317, 0.6f}, {-316, 387, 0.6f},
          {-500, 1, 1}, {-1, -500, 0.6f}, {-317, -386, 0.6f}, {-388, -316, 1}, {386, -318, 0.6f},
          {315, -388, 0.6f}}},
        {"Hollywood at 90: lines past 3.14 are reduced", 9, 90, 1, 1000,
         {{-251, 968, h}, {-99, 995, i}, {-421, 907, j}, {994, 110, k}, {949, 315, l}, {989, 149, n},
          {900, 435, o}, {250, -968, h}, {97, -995, i}, {419, -908, j}, {-994, -108, k}, {-950, -313, l},
          {-989, -148, n}, {-901, -434, o}}},
        {"Type 0 draws nothing", 0, 23, 1, 1000, {}},
        {"Type 13 draws nothing", 13, 23, 1, 1000, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StarRays rays = ListStarRays(row.type, row.angle, row.aspect, row.m);
        ASSERT_EQ(rays.count, static_cast<int>(row.ends.size()));
        for (int r = 0; r < rays.count; ++r) {
            EXPECT_EQ(rays.ray[r].x, row.ends[r].x) << "ray " << r;
            EXPECT_EQ(rays.ray[r].y, row.ends[r].y) << "ray " << r;
            EXPECT_EQ(rays.ray[r].lengthFactor, row.ends[r].lengthFactor) << "ray " << r;
        }
    }
}

// Settings are arbitrary floats: every end point stays a whole number within reach.
TEST(StarRaysTest, NonFiniteAndHugeSettingsGiveBoundedRays) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        int type;
        float angle, aspect;
        int m;
    };
    const Row rows[] = {
        {"NaN angle", 2, nan, 1, 1000},       {"infinite angle", 9, inf, 1, 1000},
        {"NaN aspect", 8, 23, nan, 1000},     {"infinite aspect", 1, 90, inf, 1000},
        {"huge aspect", 12, 23, 1e30f, 1000}, {"largest m", 4, 23, 1, std::numeric_limits<int>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StarRays rays = ListStarRays(row.type, row.angle, row.aspect, row.m);
        EXPECT_GT(rays.count, 0);
        for (int r = 0; r < rays.count; ++r) {
            for (float v : {rays.ray[r].x, rays.ray[r].y}) {
                EXPECT_LE(std::fabs(v), kMaxRayReach);
                EXPECT_EQ(v, std::floor(v));
            }
        }
    }
    EXPECT_EQ(ListStarRays(2, nan, 1, 1000).ray[0].x, 0.0f) << "not a number becomes 0";
    EXPECT_EQ(ListStarRays(1, 90, inf, 1000).ray[0].y, kMaxRayReach);
}

class StarKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRenderSettings();
        g_Type = 1;
        g_Angle = 0;
        power = 0.0998004f;
        g_DistMultiplier = -1;
    }
    static std::vector<float> Build(int c, int W = 16, int H = 16, int m = 4, float d = 0.4f) {
        const WorkBuffer kernel = BuildStarKernel(c, W, H, m, d);
        return std::vector<float>(kernel.get(), kernel.get() + static_cast<std::size_t>(W) * H);
    }
    static bool AllZero(const std::vector<float>& plane) {
        for (float v : plane)
            if (v != 0.0f) return false;
        return true;
    }
};

// A streak of length 4 at Angle 0 on 16 × 16: row 0, columns 0 to 4 and, wrapped, 12 to 15.
TEST_F(StarKernelTest, StreakLiesOnRowZeroAroundTheOrigin) {
    const std::vector<float> kernel = Build(0);
    EXPECT_EQ(g_DistMultiplier, 0.4f);
    EXPECT_EQ(kernel[0], 0.01600000075995922f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(kernel[y * 16 + x] != 0.0f, y == 0 && (x <= 4 || x >= 12)) << x << "," << y;
}

TEST_F(StarKernelTest, ZeroKernels) {
    g_Type = 2;
    g_GMul = g_BMul = 0;  // a pure red filter
    EXPECT_FALSE(AllZero(Build(0)));
    EXPECT_TRUE(AllZero(Build(1)));
    EXPECT_TRUE(AllZero(Build(2)));
    g_RMul = 0;
    EXPECT_TRUE(AllZero(Build(0))) << "black filter";
    g_RMul = g_GMul = g_BMul = 1;
    for (int type : {0, 13, -4}) {
        g_Type = type;
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(AllZero(Build(c))) << "type " << type << " channel " << c;
    }
}

// The kernel is its listed rays in the channel's colour and multiplier, merged by maximum.
TEST_F(StarKernelTest, KernelIsTheMaximumOfItsListedRays) {
    g_Type = 10;
    g_Angle = 37;
    g_Aspect = 1.5f;
    g_BMul = 0.25f;
    const int W = 32, H = 48, m = 20;
    const std::vector<float> kernel = Build(2, W, H, m, 20.0f);
    std::vector<float> drawn(static_cast<std::size_t>(W) * H, 0.0f);
    const StarRays rays = ListStarRays(g_Type, g_Angle, g_Aspect, m);
    for (int r = rays.count - 1; r >= 0; --r)
        WuLineSingle(drawn.data(), W, H, 0.0f, 0.0f, rays.ray[r].x, rays.ray[r].y, 2, 0.25f, rays.ray[r].lengthFactor);
    EXPECT_EQ(kernel, drawn);
}

TEST_F(StarKernelTest, DegenerateSettingsAndSizesDrawSafely) {
    g_Type = 8;
    g_Angle = std::numeric_limits<float>::quiet_NaN();
    EXPECT_GT(Build(1)[0], 0.0f) << "every ray shrinks to the centre";
    EXPECT_EQ(Build(0, 0, 16).size(), 0u);
}

}  // namespace
