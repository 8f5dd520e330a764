// What of the host stand-in the effect's own tests do not reach: worlds of any stride, whose row
// padding tells whether anything wrote into it, and the loader's errors.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "host/HostStandIn.h"

namespace {

using standin::PixelDepth;
using standin::World;

// Bottom-up and padded: data points at the last row of the buffer.
TEST(HostStandIn, WorldStridesAndPaddingDetection) {
    World world(3, 2, PixelDepth::k16, -40);
    world.SetPixel(2, 1, {1, 2, 3, 4});
    EXPECT_EQ(world.Row<char>(1), static_cast<char*>(world.def()->data) - 40);
    EXPECT_EQ(world.GetPixel(2, 1), (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(world.PaddingUntouched());
    world.Row<unsigned char>(1)[3 * 8] = 0;
    EXPECT_FALSE(world.PaddingUntouched());
    EXPECT_THROW(World(4, 1, PixelDepth::k16, 31), std::invalid_argument);
}

TEST(HostStandIn, EffectModuleLoadErrorsNameTheProblem) {
    standin::EffectModule missing, no_entry;
    EXPECT_FALSE(missing.Load("/nonexistent/ZuravoVadev.so"));
    EXPECT_NE(missing.error().find("no such effect module"), std::string::npos);
    EXPECT_FALSE(no_entry.Load(TEST_NOENTRY_MODULE));
    EXPECT_NE(no_entry.error().find("does not export EntryPointFunc"), std::string::npos);
}

}  // namespace
