// Star geometry and the star kernel plane.
//
// The end points below were worked out apart from the code: the first rows by hand, the others by
// a short separate program that follows the written rules and nothing else (a0 and the running
// angle sums in single precision, fmod by 3.14f widened to double, sine and cosine of each angle in
// double precision, then ceilf((float)(L cos θ) - 0.5f) and ceilf((float)(aspect L sin θ) - 0.5f)).
// Their angles were picked so that each row pins a rule a slip would break: an end coordinate that
// lies exactly on a half, an angle whose last bit moves an end point.
// It is endpoint_tables.cpp here; `starfilter_endpoint_tables kernel_test.cpp` reprints and checks them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "effect/render/StarKernel.h"
#include "effect/render/WuLineSingle.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using Ends = std::vector<std::array<int, 2>>;

// Shared by the Hollywood and Hyper stars.
const std::vector<float> kHollywoodLengths = {0.83f, 0.71f, 0.92f, 0.79f, 0.75f, 0.91f, 0.86f};
const std::vector<float> kNorthLengths = {1.0f, 0.6f, 0.6f, 1.0f, 0.6f, 0.6f};

struct StarCase {
    const char* name;
    int type;
    float angle, aspect;
    int m;
    Ends ends;
    std::vector<float> lengths;  // of the lines, repeated for their second rays; none: all 1
};

TEST(StarRays, EndPointsInDrawingOrder) {
    const StarCase rows[] = {
        // Worked by hand.
        {"Streak at 0: the half turn is 3.14, not pi", 1, 0, 1, 1000, {{1000, 0}, {-1000, 2}}, {}},
        {"Streak at 180", 1, 180, 1, 1000, {{-1000, 2}, {1000, -3}}, {}},
        {"Streak, aspect 2", 1, 0, 2, 1000, {{1000, 0}, {-1000, 3}}, {}},
        {"Streak, m = 1", 1, 0, 1, 1, {{1, 0}, {-1, 0}}, {}},
        {"4-pointed at 0", 2, 0, 1, 1000, {{1000, 0}, {1, 1000}, {-1000, 2}, {-2, -1000}}, {}},
        {"4-pointed at 23", 2, 23, 1, 1000, {{921, 391}, {-390, 921}, {-921, -389}, {388, -922}}, {}},
        {"Vector at 0", 12, 0, 1, 1000,
         {{940, 342}, {643, 766}, {1, 1000}, {-985, 175}, {-940, -340}, {-644, -765}, {-2, -1000}, {984, -177}}, {}},
        {"North at 0, m = 500", 11, 0, 1, 500,
         {{500, 0}, {0, 500}, {317, 387}, {387, 316}, {-387, 317}, {-316, 387}, {-500, 1}, {-1, -500}, {-317, -386},
          {-388, -316}, {386, -318}, {315, -388}}, kNorthLengths},
        {"Hollywood at 90: lines past 3.14 are reduced", 9, 90, 1, 1000,
         {{-251, 968}, {-99, 995}, {-421, 907}, {994, 110}, {949, 315}, {989, 149}, {900, 435}, {250, -968},
          {97, -995}, {419, -908}, {-994, -108}, {-950, -313}, {-989, -148}, {-901, -434}}, kHollywoodLengths},
        {"type 0 draws nothing", 0, 23, 1, 1000, {}, {}},
        {"type 13 draws nothing", 13, 23, 1, 1000, {}, {}},
        // From the separate program. "exactly .5" marks a coordinate whose float L cos θ (or
        // aspect L sin θ) is a whole number and a half, which goes down (toward minus infinity).
        // The step is 6.28f / 6 in single precision; 6.28 / 6 in double would give ray 5 an x of 578.
        {"6-pointed at 5.5", 3, 5.5f, 1, 1000,
         {{995, 96}, {415, 910}, {-580, 815}, {-996, -94}, {-417, -909}, {579, -816}}, {}},
        {"8-pointed at 49.1: ray 1's y is exactly 997.5", 4, 49.1f, 1, 1000,
         {{655, 756}, {-71, 997}, {-755, 656}, {-998, -70}, {-656, -755}, {69, -998}, {754, -657}, {998, 68}}, {}},
        {"10-pointed at 0", 5, 0, 1, 1000,
         {{1000, 0}, {809, 588}, {310, 951}, {-308, 951}, {-808, 589}, {-1000, 2}, {-810, -586}, {-311, -950},
          {307, -952}, {807, -590}}, {}},
        {"12-pointed at 34.1: ray 2's y is exactly 997.5", 6, 34.1f, 1, 1000,
         {{828, 560}, {437, 899}, {-71, 997}, {-560, 829}, {-899, 438}, {-998, -70}, {-829, -559}, {-439, -899},
          {69, -998}, {558, -830}, {898, -439}, {998, 68}}, {}},
        {"14-pointed at 69.9: ray 10's x is exactly 837.5", 7, 69.9f, 1, 1000,
         {{344, 939}, {-97, 995}, {-519, 855}, {-838, 545}, {-992, 128}, {-949, -315}, {-718, -696}, {-346, -938},
          {95, -995}, {518, -856}, {837, -546}, {992, -129}, {950, 314}, {720, 694}}, {}},
        // The angle is summed ray by ray: a0 + 13 × step would give ray 13 an x of 579.
        {"16-pointed at 13: ray 13's x is exactly 578.5", 8, 13, 1, 1000,
         {{974, 225}, {814, 580}, {530, 848}, {166, 986}, {-224, 975}, {-580, 815}, {-847, 531}, {-986, 167},
          {-975, -223}, {-815, -579}, {-532, -847}, {-167, -986}, {223, -975}, {578, -816}, {847, -532}, {986, -168}},
          {}},
        // 1.6800001 and 1.8900001, not the floats nearest 1.68 and 1.89: ray 3 and ray 4 tell.
        {"Hollywood at 17.8", 9, 17.8f, 1, 1000,
         {{844, 536}, {917, 399}, {735, 678}, {-408, 913}, {-589, 808}, {-444, 896}, {-689, 725}, {-845, -535},
          {-918, -398}, {-736, -677}, {406, -914}, {588, -809}, {442, -897}, {688, -726}}, kHollywoodLengths},
        {"Hollywood at 178", 9, 178, 1, 1000,
         {{976, 218}, {998, 65}, {921, 390}, {-74, 997}, {-281, 960}, {-114, 993}, {-403, 915}, {-976, -217},
          {-998, -63}, {-922, -388}, {73, -997}, {279, -960}, {112, -994}, {401, -916}}, kHollywoodLengths},
        // a0 = (130.1f / 180) × 3.14f in single precision; with the double 3.14 ray 5 moves.
        {"Hyper at 130.1: ray 5's x is exactly 932.5", 10, 130.1f, 1, 1000,
         {{802, 597}, {-658, 753}, {-1000, 2}, {557, 830}, {-973, 230}, {932, 361}, {993, 119}, {-803, -596},
          {657, -754}, {1000, -4}, {-559, -829}, {973, -232}, {-933, -360}, {-993, -118}}, kHollywoodLengths},
        // Reduced by 3.14f widened (3.140000104904175): by the double 3.14, ray 2's y would be 7.
        {"Hyper at 130.5", 10, 130.5f, 1, 1000,
         {{798, 602}, {-664, 748}, {1000, 6}, {552, 834}, {-975, 223}, {930, 368}, {992, 126}, {-799, -601},
          {662, -749}, {-1000, -5}, {-553, -833}, {974, -225}, {-931, -366}, {-992, -125}}, kHollywoodLengths},
        // 0.88500005, not the float nearest 0.885: ray 2 tells.
        {"North at 111.6, m = 720", 11, 111.6f, 1, 720,
         {{-264, 670}, {669, 265}, {-686, 219}, {-628, 351}, {219, 686}, {351, 629}, {263, -670}, {-670, -264},
          {685, -221}, {628, -352}, {-220, -686}, {-352, -628}}, kNorthLengths},
        {"North at 141, m = 1080: ray 2's y is exactly 219.5, reduced by 3.14f", 11, 141, 1, 1080,
         {{-838, 681}, {680, 839}, {1057, 219}, {1080, 5}, {-219, 1058}, {-4, 1080}, {837, -682}, {-681, -838},
          {-1058, -218}, {-1080, -3}, {217, -1058}, {2, -1080}}, kNorthLengths},
    };
    for (const StarCase& row : rows) {
        SCOPED_TRACE(row.name);
        const StarRays rays = ListStarRays(row.type, row.angle, row.aspect, row.m);
        ASSERT_EQ(rays.count, static_cast<int>(row.ends.size()));
        for (int r = 0; r < rays.count; ++r) {
            const StarRay& got = rays.ray[r];
            const float length = row.lengths.empty() ? 1.0f : row.lengths[r % row.lengths.size()];
            EXPECT_TRUE(got.x == row.ends[r][0] && got.y == row.ends[r][1] && got.lengthFactor == length)
                << "ray " << r << ": (" << got.x << ", " << got.y << ") " << got.lengthFactor;
        }
    }
}

// The kernel is the rays drawn from its centre with the channel's multiplier and each ray's length
// factor, merged by maximum: here against the rays drawn one by one from written-out end points.
TEST(StarKernel, RaysDrawnWithTheChannelsMultiplierAndLengths) {
    const struct { const char* name; int type, c, W, H, m; float angle, aspect; Ends ends; std::vector<float> lengths; } rows[] = {
        {"Hyper in blue, aspect 1.5, wrapping", 10, 2, 32, 48, 20, 37, 1.5f,
         {{-11, 25}, {16, 19}, {1, 30}, {-16, 18}, {6, 29}, {-6, 29}, {-1, 30}, {11, -25}, {-16, -18}, {-1, -30},
          {16, -18}, {-6, -29}, {6, -29}, {1, -30}}, kHollywoodLengths},
        {"Streak in red around the origin", 1, 0, 16, 16, 4, 0, 1, {{4, 0}, {-4, 0}}, {}},
        {"North in green", 11, 1, 16, 16, 6, 0, 1,
         {{6, 0}, {0, 6}, {4, 5}, {5, 4}, {-5, 4}, {-4, 5}, {-6, 0}, {0, -6}, {-4, -5}, {-5, -4}, {5, -4}, {4, -5}},
         kNorthLengths},
        {"type 0", 0, 0, 16, 16, 4, 23, 1, {}, {}},
        {"type -4", -4, 1, 16, 16, 4, 23, 1, {}, {}},
    };
    const float muls[] = {0.75f, 0.5f, 0.25f};
    for (const auto& k : rows) {
        SCOPED_TRACE(k.name);
        DefaultRaySettings();
        g_Type = k.type, g_Angle = k.angle, g_Aspect = k.aspect;
        g_RMul = muls[0], g_GMul = muls[1], g_BMul = muls[2];
        const WorkBuffer kernel = BuildStarKernel(k.c, k.W, k.H, k.m, 20.0f);
        const std::vector<float> built(kernel.get(), kernel.get() + k.W * k.H);
        std::vector<float> drawn(k.W * k.H, 0.0f);
        for (std::size_t r = 0; r < k.ends.size(); ++r) {
            const float length = k.lengths.empty() ? 1.0f : k.lengths[r % k.lengths.size()];
            WuLineSingle(drawn.data(), k.W, k.H, 0.0f, 0.0f, float(k.ends[r][0]), float(k.ends[r][1]), k.c, muls[k.c], length);
        }
        EXPECT_EQ(built, drawn);
    }
}

}  // namespace
