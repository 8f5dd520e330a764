#include <cstring>

#include "tests/effect/EffectHost.h"

namespace effect_test {
namespace {

// Both rectangles must span the layer from the origin. The masked flag is compared with 1, which
// passes only if that flag's value is 1, as the 0x4 to 0x5 change in the next test also shows.
void ExpectWholeLayerClaimed(HostStandIn& host, A_long right, A_long bottom) {
    const PF_PreRenderOutput& out = host.pre_render_output();
    for (const PF_LRect& rect : {out.result_rect, out.max_result_rect}) {
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, right);
        EXPECT_EQ(rect.bottom, bottom);
    }
    EXPECT_EQ(out.flags & PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS, 1);
}

TEST(EffectSmartPreRender, ClaimsTheWholeDownsampledLayer) {
    struct Row {
        const char* name;
        A_long width, height;
        PF_RationalScale x, y;
        A_long right, bottom;
    };
    // The expected sizes follow unsigned 32-bit arithmetic. 1921 × 1 / 2 truncates to 960. 4096 ×
    // 2^20 is 2^32, whose low 32 bits are 0. 10 × -1 read as unsigned is 4294967286, which halves
    // to 2147483643.
    for (const Row& row : {
             Row{"full resolution", 1920, 1080, {1, 1}, {1, 1}, 1920, 1080},
             Row{"half resolution", 1920, 1080, {1, 2}, {1, 2}, 960, 540},
             Row{"odd width truncates", 1921, 1080, {1, 2}, {1, 2}, 960, 540},
             Row{"product keeps its low 32 bits", 4096, 1080, {1 << 20, 1}, {1, 1}, 0, 1080},
             Row{"division is unsigned", 10, 1080, {-1, 2}, {1, 1}, 2147483643, 1080}}) {
        EffectHost effect;
        HostStandIn& host = effect.host;
        host.in_data().width = row.width;
        host.in_data().height = row.height;
        host.in_data().downsample_x = row.x;
        host.in_data().downsample_y = row.y;
        host.SetRequestRect({10, 10, 20, 20});
        SCOPED_TRACE(row.name);
        EXPECT_EQ(host.SmartPreRender(), PF_Err_NONE);
        ExpectWholeLayerClaimed(host, row.right, row.bottom);
    }
}

TEST(EffectSmartPreRender, ChecksTheLayerOutForTheRequestAsGiven) {
    EffectHost effect;
    HostStandIn& host = effect.host;
    // The unusual field, channel mask and preset flag bits show two things: the layer checkout
    // gets the request unchanged apart from one field, and flag bits already set are kept.
    host.SetRequestRect({100, 50, 400, 300});
    host.request().field = 2;
    host.request().channel_mask = 0x7;
    host.pre_render_output().flags = 0x4;
    ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
    ASSERT_EQ(host.CallNames(),
              (std::vector<std::string>{"checkout_param", "checkout_layer", "checkin_param"}));
    const standin::CallRecord& layer = host.calls()[1];
    EXPECT_EQ(host.calls()[0].index, STAR_TYPE);
    EXPECT_EQ(host.calls()[2].resolved_index, STAR_TYPE);
    EXPECT_EQ(layer.index, STAR_INPUT);
    EXPECT_EQ(layer.checkout_id, 0);
    EXPECT_EQ(layer.what_time, host.in_data().current_time);
    EXPECT_EQ(layer.time_scale, host.in_data().time_scale);
    PF_RenderRequest expected = host.request();
    expected.preserve_rgb_of_zero_alpha = 1;
    EXPECT_EQ(std::memcmp(&layer.request, &expected, sizeof expected), 0);
    EXPECT_EQ(host.pre_render_output().flags, 0x5);
}

TEST(EffectSmartPreRender, FailuresStillClaimTheLayer) {
    struct Row { const char* name; Callback failing; std::vector<std::string> calls; };
    for (const Row& row : {
             Row{"Type checkout", Callback::kCheckoutParam, {"checkout_param", "checkin_param"}},
             Row{"layer checkout", Callback::kCheckoutLayer,
                 {"checkout_param", "checkout_layer", "checkin_param"}},
             Row{"Type check-in", Callback::kCheckinParam,
                 {"checkout_param", "checkout_layer", "checkin_param"}}}) {
        EffectHost effect;
        HostStandIn& host = effect.host;
        // Only the first call of the chosen kind fails. A failed Type checkout skips the layer
        // checkout, yet Type is still checked in and the error is what the command returns.
        host.FailCall(row.failing, 1, PF_Err_INVALID_INDEX);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(host.SmartPreRender(), PF_Err_INVALID_INDEX);
        EXPECT_EQ(host.CallNames(), row.calls);
        // The default layer is 32 × 24, and the whole of it is claimed even though the command
        // fails.
        ExpectWholeLayerClaimed(host, 32, 24);
    }
}

}  // namespace
}  // namespace effect_test
