// Faults the fuzzers found, one test each.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "effect/render/StarKernel.h"
#include "effect/render/WorkBuffer.h"
#include "host/HostStandIn.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

std::vector<float> Kernel(float aspect) {
    ResetRendererState();
    power = g_Power;
    g_Type = 1;  // "Streak"
    g_Angle = 45.0f;
    g_Aspect = aspect;
    constexpr int W = 32, H = 32, m = 8;
    const WorkBuffer kernel = BuildStarKernel(0, W, H, m, 400.0f / m);
    return std::vector<float>(kernel.get(), kernel.get() + W * H);
}

// A pixel aspect of 2^31 / 1 from the host made every ray that is not horizontal 2^24 rows long, a
// render of minutes. Rays now reach at most 64 plane heights, 2048 rows on this 32-row plane:
// rays of 8 at 45 degrees get there from an aspect of about 362 on, and every larger finite aspect
// draws the same kernel. An infinite one makes the colour of the centre column not a number, which
// draws nothing there.
TEST(Regression, ABoundlessPixelAspectDrawsTheRaysOfTheLongestReach) {
    const std::vector<float> longest = Kernel(400.0f);
    EXPECT_NE(longest, Kernel(300.0f));
    for (float aspect : {2147483648.0f, 1e30f}) EXPECT_EQ(Kernel(aspect), longest) << "aspect " << aspect;
    for (float v : Kernel(std::numeric_limits<float>::infinity())) ASSERT_TRUE(std::isfinite(v));
}

// A world without columns has no buffer; building one handed memset a null pointer.
TEST(Regression, StandInWorldWithoutColumns) {
    for (standin::PixelDepth depth : {standin::PixelDepth::k8, standin::PixelDepth::kFloat}) {
        const standin::World world(0, 3, depth, 0);
        EXPECT_EQ(world.height(), 3);
        EXPECT_TRUE(world.PaddingUntouched());
    }
}

}  // namespace
}  // namespace reliability
