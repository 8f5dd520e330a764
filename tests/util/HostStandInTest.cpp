#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "host/HostStandIn.h"

using namespace standin;

namespace {

TEST(HostStandIn, DownsampledSizeTruncates) {
    struct Case {
        const char* name;
        A_long size;
        PF_RationalScale scale;
        A_long expected;
    };
    const Case cases[] = {
        {"full resolution", 1920, {1, 1}, 1920},
        {"half", 1080, {1, 2}, 540},
        {"odd size at half truncates", 1921, {1, 2}, 960},
        {"three quarters", 10, {3, 4}, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownsampledSize(c.size, c.scale), c.expected) << c.name;
    }
}

TEST(HostStandIn, WorldRowLayout) {
    struct Case {
        const char* name;
        PixelDepth depth;
        A_long rowbytes;
        A_long expected_rowbytes;
    };
    const Case cases[] = {
        {"packed 8 bpc", PixelDepth::k8, 0, 12},
        {"padded 16 bpc", PixelDepth::k16, 40, 40},
        {"bottom-up float", PixelDepth::kFloat, -64, -64},
    };
    for (const Case& c : cases) {
        World world(3, 2, c.depth, c.rowbytes);
        EXPECT_EQ(world.def()->rowbytes, c.expected_rowbytes) << c.name;
        world.SetPixel(2, 1, {1, 2, 3, 4});
        const auto* row1 = static_cast<const unsigned char*>(world.def()->data) + c.expected_rowbytes;
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(world.Row<char>(1)), row1) << c.name;
        EXPECT_EQ(world.GetPixel(2, 1), (std::array<double, 4>{1, 2, 3, 4})) << c.name;
        EXPECT_EQ(world.GetPixel(0, 0), (std::array<double, 4>{0, 0, 0, 0})) << c.name;
        EXPECT_TRUE(world.PaddingUntouched()) << c.name;
    }
    World padded(2, 2, PixelDepth::k8, -12);
    padded.Row<unsigned char>(1)[8] = 0;
    EXPECT_FALSE(padded.PaddingUntouched());
    EXPECT_THROW(World(4, 1, PixelDepth::k16, 31), std::invalid_argument);
}

TEST(HostStandIn, LayerRecordsAreConsistent) {
    LayerSettings layer;
    layer.width = 9;
    layer.height = 6;
    layer.depth = PixelDepth::k16;
    layer.downsample_x = {1, 2};
    layer.downsample_y = {1, 3};
    layer.input_rowbytes = -40;
    HostStandIn host(nullptr, layer);
    EXPECT_EQ(host.output().width(), 4);
    EXPECT_EQ(host.output().height(), 2);
    EXPECT_EQ(host.input().width(), 4);
    EXPECT_EQ(host.input().def()->rowbytes, -40);
    EXPECT_EQ(host.output().depth(), PixelDepth::k16);
    EXPECT_EQ(host.in_data().width, 9);
    EXPECT_EQ(host.request().rect.right, 4);
    EXPECT_EQ(host.request().rect.bottom, 2);
    EXPECT_EQ(TraitsOf(PixelDepth::k16).white, 32768.0);
    EXPECT_EQ(host.About(), PF_Err_INVALID_CALLBACK);
}

TEST(HostStandIn, EffectModuleLoadErrorsNameTheProblem) {
    EffectModule missing;
    EXPECT_FALSE(missing.Load("/nonexistent/ZuravoVadev.so"));
    EXPECT_NE(missing.error().find("no such effect module"), std::string::npos);
    EffectModule no_entry;
    EXPECT_FALSE(no_entry.Load(TEST_NOENTRY_MODULE));
    EXPECT_NE(no_entry.error().find("does not export EntryPointFunc"), std::string::npos);
    EXPECT_EQ(no_entry.entry(), nullptr);
}

TEST(HostStandIn, ServesRecordsAndFailsTheNthCall) {
    EffectModule module;
    ASSERT_TRUE(module.Load(TEST_EFFECT_MODULE)) << module.error();
    HostStandIn host(module.entry());
    EXPECT_EQ(host.FrameSetup(), PF_Err_INVALID_INDEX);  // nothing registered yet

    ASSERT_EQ(host.ParamsSetup(), PF_Err_NONE);
    ASSERT_EQ(host.registered_params().size(), 1u);
    EXPECT_EQ(host.registered_params()[0].index, 1);
    host.SetFloat(1, 7.5);
    host.FailCall(Callback::kCheckoutParam, 3, 77);
    host.ClearCalls();

    struct Step {
        const char* name;
        PF_Err result;
        double served;
    };
    const Step steps[] = {{"set value", PF_Err_NONE, 7.5},
                          {"default again", PF_Err_NONE, 3.0},
                          {"third checkout fails", 77, 0.0}};
    for (int i = 0; i < 3; ++i) {
        if (i == 1) host.ClearParamValues();
        EXPECT_EQ(host.FrameSetup(), steps[i].result) << steps[i].name;
        const CallRecord& out = host.calls()[2 * i];
        const CallRecord& in = host.calls()[2 * i + 1];
        EXPECT_EQ(in.callback, Callback::kCheckinParam) << steps[i].name;
        EXPECT_EQ(out.effect_ref, host.effect_ref()) << steps[i].name;
        EXPECT_EQ(out.time_scale, host.layer().time_scale) << steps[i].name;
        EXPECT_EQ(out.result, steps[i].result) << steps[i].name;
        EXPECT_EQ(in.record, out.record) << steps[i].name;
        if (steps[i].result == PF_Err_NONE) {
            EXPECT_EQ(out.param.u.fs_d.value, steps[i].served) << steps[i].name;
            EXPECT_EQ(in.resolved_index, 1) << steps[i].name;
        } else {
            EXPECT_EQ(in.resolved_index, -1) << steps[i].name;
        }
    }
}

}  // namespace
