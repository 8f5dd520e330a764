// Star geometry and the star kernel plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effect/render/StarKernel.h"
#include "effect/render/WuLineSingle.h"
#include "tests/render/RenderTestSupport.h"

namespace {

TEST(StarRays, EndPointsInDrawingOrder) {
    const float h = 0.83f, i = 0.71f, j = 0.92f, k = 0.79f, l = 0.75f, n = 0.91f, o = 0.86f;  // Hollywood
    const struct { const char* name; int type; float angle, aspect; int m; std::vector<StarRay> ends; } rows[] = {
        {"Streak at 0: the half turn is 3.14, not pi", 1, 0, 1, 1000, {{1000, 0, 1}, {-1000, 2, 1}}},
        {"Streak at 180", 1, 180, 1, 1000, {{-1000, 2, 1}, {1000, -3, 1}}},
        {"Streak, aspect 2", 1, 0, 2, 1000, {{1000, 0, 1}, {-1000, 3, 1}}}, {"Streak, m = 1", 1, 0, 1, 1, {{1, 0, 1}, {-1, 0, 1}}},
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
        {"Type 0 draws nothing", 0, 23, 1, 1000, {}}, {"Type 13 draws nothing", 13, 23, 1, 1000, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StarRays rays = ListStarRays(row.type, row.angle, row.aspect, row.m);
        ASSERT_EQ(rays.count, static_cast<int>(row.ends.size()));
        for (int r = 0; r < rays.count; ++r) {
            const StarRay &got = rays.ray[r], &want = row.ends[r];
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.lengthFactor == want.lengthFactor)
                << "ray " << r << ": (" << got.x << ", " << got.y << ") " << got.lengthFactor;
        }
    }
}

// The kernel is its listed rays drawn from the origin in the channel's colour and multiplier,
// merged by maximum: a black multiplier or a type without rays leaves it all zero.
TEST(StarKernel, KernelIsTheMaximumOfItsListedRays) {
    const struct { const char* name; int type; float angle, aspect, mul; int c, W, H, m; bool zero; } rows[] = {
        {"Hollywood in blue", 10, 37, 1.5f, 0.25f, 2, 32, 48, 20, false}, {"Streak wraps around the origin", 1, 0, 1, 1, 0, 16, 16, 4, false},
        {"pure red filter, green", 2, 23, 1, 0, 1, 16, 16, 4, true},     {"type 0", 0, 23, 1, 1, 0, 16, 16, 4, true},
        {"type 13", 13, 23, 1, 1, 2, 16, 16, 4, true},                   {"type -4", -4, 23, 1, 1, 1, 16, 16, 4, true},
    };
    for (const auto& k : rows) {
        DefaultRaySettings();
        g_Type = k.type;
        g_Angle = k.angle;
        g_Aspect = k.aspect;
        (k.c == 0 ? g_RMul : k.c == 1 ? g_GMul : g_BMul) = k.mul;
        const WorkBuffer kernel = BuildStarKernel(k.c, k.W, k.H, k.m, 20.0f);
        const std::vector<float> built(kernel.get(), kernel.get() + k.W * k.H);
        std::vector<float> drawn(k.W * k.H, 0.0f);
        const StarRays rays = ListStarRays(g_Type, g_Angle, g_Aspect, k.m);
        for (int r = rays.count - 1; r >= 0; --r)
            WuLineSingle(drawn.data(), k.W, k.H, 0.0f, 0.0f, rays.ray[r].x, rays.ray[r].y, k.c, k.mul, rays.ray[r].lengthFactor);
        EXPECT_TRUE(g_DistMultiplier == 20.0f && built == drawn) << k.name;
        EXPECT_EQ(*std::max_element(built.begin(), built.end()) == 0.0f, k.zero) << k.name;
    }
}

}  // namespace
