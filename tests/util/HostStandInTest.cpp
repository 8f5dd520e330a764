// What of the host stand-in the effect's own tests do not reach: worlds of any stride, whose row
// padding tells whether anything wrote into it, the loader's errors, and layer placements at the
// ends of 32-bit coordinates.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

PF_CheckoutResult g_checkout;

PF_Err CheckOutTheLayer(PF_Cmd, PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_LayerDef*,
                        void* extra) {
    auto* pre_render = static_cast<PF_PreRenderExtra*>(extra);
    return pre_render->cb->checkout_layer(in_data->effect_ref, 0, 0,
                                          &pre_render->input->output_request, 0, 1, 24,
                                          &g_checkout);
}

// The 16 × 16 layer's far edges must fit the rectangle's 32 bits.
TEST(HostStandIn, LayerPlacementsBeyondThirtyTwoBitsAreRefused) {
    const struct {
        A_long left, top;
        PF_Err result;
    } cases[] = {{INT32_MAX - 16, INT32_MAX - 16, PF_Err_NONE},
                 {INT32_MIN, INT32_MIN, PF_Err_NONE},
                 {INT32_MAX - 15, 0, PF_Err_INTERNAL_STRUCT_DAMAGED},
                 {0, INT32_MAX, PF_Err_INTERNAL_STRUCT_DAMAGED}};
    standin::HostStandIn host(&CheckOutTheLayer);
    for (const auto& c : cases) {
        g_checkout = PF_CheckoutResult{};
        host.SetInputOffset(c.left, c.top);
        EXPECT_EQ(host.SmartPreRender(), c.result) << c.left << "," << c.top;
        if (c.result != PF_Err_NONE) continue;
        EXPECT_EQ((std::array<A_long, 2>{g_checkout.result_rect.right,
                                         g_checkout.result_rect.bottom}),
                  (std::array<A_long, 2>{c.left + 16, c.top + 16}));
    }
}

}  // namespace
