#include <functional>

#include "tests/effect/EffectHost.h"

namespace effect_test {
namespace {

LayerSettings OffsetInputLayer(PixelDepth depth) {
    LayerSettings layer = SmallLayer(depth);
    layer.input_width = 20;
    layer.input_height = 16;
    return layer;
}

// The order is the pre-render's three calls, then the render's pixel and output checkouts and
// eleven parameter checkouts. After those come two suites held around the format query and the UI
// update, released in acquisition order, and finally eleven check-ins.
TEST(EffectSmartRender, RoadOfOneFrame) {
    std::vector<std::string> road = {"checkout_param", "checkout_layer", "checkin_param",
                                     "checkout_layer_pixels", "checkout_output"};
    road.insert(road.end(), 11, "checkout_param");
    road.insert(road.end(), {"AcquireSuite", "PF_GetPixelFormat", "AcquireSuite",
                             "PF_UpdateParamUI", "ReleaseSuite", "ReleaseSuite"});
    road.insert(road.end(), 11, "checkin_param");
    for (PixelDepth depth : {PixelDepth::k8, PixelDepth::k16, PixelDepth::kFloat}) {
        EffectHost effect(OffsetInputLayer(depth));
        HostStandIn& host = effect.host;
        host.SetInputOffset(5, 3);
        ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
        ASSERT_EQ(host.SmartRender(), PF_Err_NONE);
        ASSERT_EQ(host.CallNames(), road);
        // Acquires and releases both list World before Param Utils, so the suites are released in
        // the order they were taken, not reversed.
        for (const auto& calls : {host.CallsOf(Callback::kAcquireSuite),
                                  host.CallsOf(Callback::kReleaseSuite)}) {
            EXPECT_EQ(calls[0].suite_name, "PF World Suite");
            EXPECT_EQ(calls[1].suite_name, "PF Param Utils Suite");
            EXPECT_EQ(calls[0].suite_version + calls[1].suite_version, 4);
        }
        const auto checkouts = host.CallsOf(Callback::kCheckoutParam);
        const auto checkins = host.CallsOf(Callback::kCheckinParam);
        // CallsOf still holds the pre-render's Type calls at position 0, so the render's eleven
        // calls sit at positions equal to their parameter indices.
        for (PF_ParamIndex index = STAR_TYPE; index <= STAR_ALPHA; ++index) {
            EXPECT_EQ(checkouts[index].index, index);
            EXPECT_EQ(checkins[index].resolved_index, index);
        }
        // The UI update must go to Boost, using the very record its checkout returned, and must
        // carry the value 10.
        const standin::CallRecord update = host.CallsOf(Callback::kUpdateParamUI).at(0);
        EXPECT_EQ(update.index, STAR_BOOST);
        EXPECT_EQ(update.record, checkouts[STAR_BOOST].record);
        EXPECT_EQ(update.param.u.fs_d.value, 10.0);
        EXPECT_EQ(host.CallsOf(Callback::kGetPixelFormat).at(0).record, host.input().def());
        EXPECT_TRUE(Pixels(host.output()) == ExpectedFrame(host, Settings{}, 5, 3));
    }
}

// The second pre-render fails at the second layer checkout overall, which is its own, after the
// offsets moved to 9, 7. The render must still use 5, 3, so a failed pre-render leaves the stored
// offsets as they were.
TEST(EffectSmartRender, RendersWithTheOffsetsOfTheLastSuccessfulPreRender) {
    EffectHost effect(OffsetInputLayer(PixelDepth::kFloat));
    HostStandIn& host = effect.host;
    host.SetInputOffset(5, 3);
    ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
    host.SetInputOffset(9, 7);
    host.FailCall(Callback::kCheckoutLayer, 2, PF_Err_INVALID_INDEX);
    ASSERT_EQ(host.SmartPreRender(), PF_Err_INVALID_INDEX);
    ASSERT_EQ(host.SmartRender(), PF_Err_NONE);
    EXPECT_TRUE(Pixels(host.output()) == ExpectedFrame(host, Settings{}, 5, 3));
}

// Each row's frame is compared with this process's render under the settings the module should
// have derived; non-default rows must also render differently from the defaults.
TEST(EffectSmartRender, SettingsFromParameters) {
    // arrange sets host parameters, and expect edits a default Settings into what those parameters
    // should produce.
    struct Row {
        const char* name;
        std::function<void(HostStandIn&)> arrange;
        std::function<void(Settings&)> expect;
    };
    const Row rows[] = {
        {"defaults", [](HostStandIn&) {}, [](Settings&) {}},
        {"Star Size 0", [](HostStandIn& h) { h.SetFloat(STAR_SIZE, 0); },
         [](Settings& s) { s.power = 50.0f; }},
        {"Star Size 100", [](HostStandIn& h) { h.SetFloat(STAR_SIZE, 100); },
         [](Settings& s) { s.power = 0.049950048327445984f; }},
        {"Color Shift -100", [](HostStandIn& h) { h.SetFloat(STAR_COLOR_SHIFT, -100); },
         [](Settings& s) { s.saturation = 0.5f; }},
        {"Color Shift 0", [](HostStandIn& h) { h.SetFloat(STAR_COLOR_SHIFT, 0); },
         [](Settings& s) { s.saturation = 1.0f; }},
        {"Color Shift 100", [](HostStandIn& h) { h.SetFloat(STAR_COLOR_SHIFT, 100); },
         [](Settings& s) { s.saturation = 1.5f; }},
        {"Effect Blend 500", [](HostStandIn& h) { h.SetFloat(STAR_EFFECT_BLEND, 500); },
         [](Settings& s) { s.blend_effect = 5.0f; }},
        {"filter bytes 128, 0, 255",
         [](HostStandIn& h) { h.SetColor(STAR_COLOR_FILTER, {7, 128, 0, 255}); },
         [](Settings& s) { s.r = 0.501960813999176f, s.g = 0.0f; }},
        {"pixel aspect 10/11", [](HostStandIn& h) { h.in_data().pixel_aspect_ratio = {10, 11}; },
         [](Settings& s) { s.aspect = 0.9090909361839294f; }},
        {"Alpha Original", [](HostStandIn& h) { h.SetPopup(STAR_ALPHA, 2); },
         [](Settings& s) { s.alpha = 0; }},
        {"the other sliders and Type",
         [](HostStandIn& h) {
             h.SetPopup(STAR_TYPE, 9), h.SetFloat(STAR_SOURCE_BLEND, 37);
             h.SetFloat(STAR_BOOST, 33), h.SetFloat(STAR_CUTOFF, 55);
             h.SetFloat(STAR_ANGLE, 101.3), h.SetFloat(STAR_FREQUENCY, 7.7);
         },
         [](Settings& s) {
             s.type = 9, s.blend_original = 0.37f, s.boost = 0.33f, s.cutoff = 0.55f;
             s.angle = 101.3f, s.frequency = 7.7f;
         }},
    };
    for (const Row& row : rows) {
        EffectHost effect;
        HostStandIn& host = effect.host;
        row.arrange(host);
        ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
        ASSERT_EQ(host.SmartRender(), PF_Err_NONE);
        Settings expected;
        row.expect(expected);
        const Frame rendered = Pixels(host.output());
        EXPECT_TRUE(rendered == ExpectedFrame(host, expected)) << row.name;
        // This compares pointers, which are equal only for the defaults row. Every other row must
        // therefore also differ from the default frame, showing its parameter had an effect.
        if (row.name != rows[0].name) {
            EXPECT_FALSE(rendered == ExpectedFrame(host, Settings{})) << row.name;
        }
    }
}

TEST(EffectSmartRender, FailureHandling) {
    // Inside this test, this enum shadows the Frame type used by the other tests.
    enum Frame { kUntouched, kRendered };
    struct Row {
        const char* name;
        std::function<void(HostStandIn&)> arrange;
        PF_Err result;
        int param_checkouts, acquires, updates;
        Frame frame;
        const char* message;
    };
    const char* kLoad = "Couldn't load suite.";
    // Builds an arrange step that makes the nth call of one callback return the given code.
    auto fail = [](Callback callback, int nth, PF_Err code) {
        return [=](HostStandIn& h) { h.FailCall(callback, nth, code); };
    };
    // The counts show how far the render got. A failing sixth parameter checkout leaves six
    // checkouts, and suite troubles leave one or two acquires. A missing Param Utils suite or a
    // failing third check-in still leaves a rendered frame.
    const Row rows[] = {
        {"pixel checkout fails", fail(Callback::kCheckoutLayerPixels, 1, 7), 7, 0, 0, 0,
         kUntouched, ""},
        {"output checkout fails", fail(Callback::kCheckoutOutput, 1, 7), 7, 0, 0, 0, kUntouched,
         ""},
        {"sixth parameter checkout fails", fail(Callback::kCheckoutParam, 6, 7), 7, 6, 0, 0,
         kUntouched, ""},
        {"third check-in fails", fail(Callback::kCheckinParam, 3, 9), 9, 11, 2, 1, kRendered, ""},
        {"no input pixels", [](HostStandIn& h) { h.SetInputWorldNull(true); },
         PF_Err_NONE, 11, 0, 0, kUntouched, ""},
        {"no basic suite", [](HostStandIn& h) { h.SetBasicSuiteMissing(true); },
         PF_Err_BAD_CALLBACK_PARAM, 11, 0, 0, kUntouched, ""},
        {"no World suite",
         [](HostStandIn& h) { h.SetSuiteAnswer("PF World Suite", 2, {false, 0}); },
         PF_Err_BAD_CALLBACK_PARAM, 11, 1, 0, kUntouched, kLoad},
        {"format query fails", fail(Callback::kGetPixelFormat, 1, 8), 8, 11, 1, 0, kUntouched, ""},
        {"no Param Utils suite",
         [](HostStandIn& h) { h.SetSuiteAnswer("PF Param Utils Suite", 2, {false, 0}); },
         PF_Err_BAD_CALLBACK_PARAM, 11, 2, 0, kRendered, kLoad},
        {"unrecognised pixel format", [](HostStandIn& h) { h.SetReportedPixelFormat(0x12345678); },
         PF_Err_NONE, 11, 2, 1, kUntouched, ""},
        {"empty output", [](HostStandIn& h) { h.output().def()->height = 0; },
         PF_Err_NONE, 11, 2, 1, kUntouched, ""},
        {"output beyond the 32-bit sizes",
         [](HostStandIn& h) { h.output().def()->width = h.output().def()->height = 12000; },
         PF_Err_OUT_OF_MEMORY, 11, 2, 1, kUntouched, ""},
    };
    for (const Row& row : rows) {
        EffectHost effect;
        HostStandIn& host = effect.host;
        SCOPED_TRACE(row.name);
        // The pre-render runs first, then the log is cleared so every count covers the render
        // alone.
        ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
        host.ClearCalls();
        // Some rows rewrite the output's layer def. The copy is restored after the render so the
        // pixel comparison reads the real world.
        const PF_LayerDef output = *host.output().def();
        row.arrange(host);
        EXPECT_EQ(host.SmartRender(), row.result);
        *host.output().def() = output;
        EXPECT_EQ(host.CountOf(Callback::kCheckoutParam), row.param_checkouts);
        // Every parameter is checked in whatever failed, even when fewer were checked out.
        EXPECT_EQ(host.CountOf(Callback::kCheckinParam), 11);
        EXPECT_EQ(host.CountOf(Callback::kAcquireSuite), row.acquires);
        EXPECT_EQ(host.CountOf(Callback::kReleaseSuite), row.acquires);
        EXPECT_EQ(host.CountOf(Callback::kUpdateParamUI), row.updates);
        EXPECT_STREQ(host.out_data().return_msg, row.message);
        // The display flag is set exactly when a message is left.
        EXPECT_EQ(host.out_data().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE,
                  *row.message ? PF_OutFlag_DISPLAY_ERROR_MESSAGE : 0);
        // A failed or refused render must leave the marker content in place; only rows marked
        // kRendered match the default frame.
        EXPECT_TRUE(Pixels(host.output()) == (row.frame == kRendered ? ExpectedFrame(host, {})
                                                                     : MarkerFrame(host.output())));
        // Bytes past each row's pixels must stay as the host gave them.
        EXPECT_TRUE(host.output().PaddingUntouched());
    }
}

}  // namespace
}  // namespace effect_test
