// The effect's commands, sent to the built module through its exported entry point as a host
// would. Rendered frames are compared with what this process's pipeline makes of the same input.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "effect/ZuravoVadev.h"
#include "effect/ZuravoVadev_Strings.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/StarRenderer.h"
#include "host/HostStandIn.h"

namespace effect_test {
namespace {

using standin::Callback;
using standin::CallbackName;
using standin::HostStandIn;
using standin::PixelDepth;
using standin::World;

// Loads the built module once per process into a function-local static and returns its entry
// point. While the entry is still null, each call tries the load again and records a failed load
// as a test failure, with the module's error text.
PF_EntryPointFunc Entry() {
    static standin::EffectModule module;
    if (!module.entry()) { EXPECT_TRUE(module.Load(STARFILTER_MODULE_PATH)) << module.error(); }
    return module.entry();
}

// 32 x 24, with an input world of its own size when one is given.
standin::LayerSettings SmallLayer(PixelDepth depth = PixelDepth::kFloat, A_long input_width = 0,
                         A_long input_height = 0) {
    standin::LayerSettings layer;
    // The layer itself is fixed at 32 by 24. The input size passes through as given, so the zero
    // defaults leave that choice to the HostStandIn.
    layer.width = 32, layer.height = 24, layer.depth = depth;
    layer.input_width = input_width, layer.input_height = input_height;
    return layer;
}

// Highlights of several strengths over a dim ramp, some pixels half transparent.
void PaintInput(World& world) {
    const double white = standin::TraitsOf(world.depth()).white;
    for (A_long y = 0; y < world.height(); ++y) {
        for (A_long x = 0; x < world.width(); ++x) {
            // Because 7 and 13 are both coprime to 17, neighbouring pixels step through all 17
            // levels from 0 to 16/16. For example, (1, 0) gives 7/16 = 0.4375, (0, 1) gives 13/16
            // = 0.8125, and a remainder of 16 gives full white in the second component.
            const double v = ((x * 7 + y * 13) % 17) / 16.0;
            // Pixels on every third anti-diagonal, such as (0, 0), (1, 2) and (2, 1), get half of
            // white. That value goes in the first of the four components.
            const double alpha = (x + y) % 3 == 0 ? white / 2 : white;
            world.SetPixel(x, y, {alpha, v * white, v * v * white, (1 - v) * white});
        }
    }
}

// Something no render of the input gives, to tell an untouched output from a written one.
void PaintMarker(World& world) {
    const double white = standin::TraitsOf(world.depth()).white;
    // Each component is a different fraction of the depth's white (1/5, 1/4, 1/3, 1/2), so the
    // same marker is valid at every depth.
    world.Fill({white / 5, white / 4, white / 3, white / 2});
}

using Frame = std::vector<std::array<double, 4>>;

// Flattens the world row by row, with y outer and x inner, so the pixel at (x, y) sits at index y
// * width + x. Two frames of the same size can then be compared with ==.
Frame Pixels(const World& world) {
    Frame pixels;
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x) pixels.push_back(world.GetPixel(x, y));
    return pixels;
}

// A host with the parameters registered, the input painted, the output marked, the log cleared.
struct EffectHost : HostStandIn {
    explicit EffectHost(const standin::LayerSettings& layer = SmallLayer())
        : HostStandIn(Entry(), layer) {
        // EXPECT rather than ASSERT, so a failed setup is recorded while the test carries on with
        // the host as it stands.
        EXPECT_EQ(GlobalSetup(), PF_Err_NONE);
        EXPECT_EQ(ParamsSetup(), PF_Err_NONE);
        PaintInput(input());
        PaintMarker(output());
        // Cleared last, so the log holds only the calls made by the commands the test itself
        // sends.
        ClearCalls();
    }
};

// The frame this process renders from the host's input at the registered defaults' settings,
// with the input at (x, y) in the output.
Frame ExpectedFrame(HostStandIn& host, A_long x = 0, A_long y = 0) {
    // Settings and offsets are set again on every call, so values from an earlier call or render
    // do not carry over into the expected frame.
    RestoreDefaultRenderSettings();
    g_XOffset = x, g_YOffset = y;
    World expected(host.output().width(), host.output().height(), host.output().depth());
    // The expected world starts from the same marker as the host's output, so pixels the pipeline
    // does not write compare equal to the untouched ones.
    PaintMarker(expected);
    RunStarPipeline(host.input().def(), expected.def(),
                    standin::TraitsOf(host.input().depth()).format);
    return Pixels(expected);
}

// Selectors without a handler first, then About as the first command that does something, then
// global and frame setup on the same records.
TEST(EffectEntryPoint, DispatchAboutGlobalSetupAndFrameSetup) {
    HostStandIn host(Entry(), SmallLayer(PixelDepth::kFloat, 40, 30));
    // These selectors have no handler. 1 << 30, -1 and INT_MIN check that values far outside the
    // known range are ignored as well.
    for (PF_Cmd cmd : {2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 25,
                       1 << 30, -1, INT_MIN}) {
        // Every byte of out_data is set to 0x5A, so any write, even of zero, shows up in the byte
        // comparison that follows.
        std::memset(&host.out_data(), 0x5A, sizeof(PF_OutData));
        const PF_OutData before = host.out_data();
        EXPECT_EQ(host.Send(cmd), PF_Err_NONE) << cmd;
        EXPECT_EQ(std::memcmp(&before, &host.out_data(), sizeof before), 0) << cmd;
    }
    // None of the selectors above made a host callback.
    EXPECT_TRUE(host.calls().empty());
    PF_OutData& out = host.out_data();
    out = PF_OutData{};
    // Flags and origin are preset so that About can be seen leaving them, GlobalSetup adding to
    // them and FrameSetup resetting the origin.
    out.out_flags = 0x41, out.out_flags2 = 0x1 | 0x2, out.origin = {7, 9};
    ASSERT_EQ(host.About(), PF_Err_NONE);
    EXPECT_STREQ(out.return_msg, "Orvand Star Filter 2.0\r\rPlug-in for simulating optical star filters.\n"
                                 "Highlights grow rays in twelve star shapes, tinted by a spectral shift.");
    EXPECT_EQ(out.out_flags, 0x41);

    ASSERT_EQ(host.GlobalSetup(), PF_Err_NONE);
    EXPECT_EQ(out.my_version, 0x00100601u);
    // out_flags keeps the preset 0x41 beside the new bits. out_flags2 ends as 0x1408, which
    // contains neither preset bit 0x1 nor 0x2, so that field is assigned rather than combined.
    EXPECT_EQ(out.out_flags, 0x41 | 0x02000200);
    EXPECT_EQ(out.out_flags2, 0x1408);

    ASSERT_EQ(host.FrameSetup(), PF_Err_NONE);
    // The output takes the 40 x 30 input size, not the 32 x 24 layer size, and the origin {7, 9}
    // becomes 0, 0.
    EXPECT_EQ((std::array<A_long, 4>{out.width, out.height, out.origin.h, out.origin.v}),
              (std::array<A_long, 4>{40, 30, 0, 0}));
}

// Rows are found by position, not by id: row 8 carries the id 10.
TEST(EffectEntryPoint, StringTableRowByRow) {
    // Expected id and text for each row, in table order. The last two rows carry id 0 and empty
    // text.
    const std::pair<A_u_long, const char*> rows[kStringTableRows] = {
        {0, ""}, {1, "Orvand Star Filter"},
        {2, "Plug-in for simulating optical star filters.\n"
            "Highlights grow rays in twelve star shapes, tinted by a spectral shift."},
        {3, "Channel"},
        {4, "RGB|Red|Green|Blue|(-|HLS|Hue|Lightness|Saturation|(-|YIQ|Luminance|In Phase Chrominance|"
            "Quadrature Chrominance|(-|Alpha"},
        {5, "Layer Controls"}, {6, "Layer Opacity"}, {7, "Layer Blend Ratio"},
        {10, "Error loading suite."}, {11, "Error releasing suite."}, {0, ""}, {0, ""},
    };
    for (int i = 0; i < kStringTableRows; ++i) {
        // Both the stored id and the text are checked at position i, so a row found by its id
        // instead would fail at row 8.
        EXPECT_EQ(g_strs[i].index, rows[i].first) << "row " << i;
        EXPECT_STREQ(GetStringPtr(i), rows[i].second) << "row " << i;
    }
}

TEST(EffectEntryPoint, DynamicFlagsQueryChecksTypeOutAndInAndKeepsTheFirstError) {
    struct Row { const char* name; PF_Err checkout, checkin, result; };
    // The codes 7 and 9 are distinct, so the result shows which failure is reported. With both
    // failing, the checkout's 7 is kept.
    for (const Row& row : {Row{"both succeed", 0, 0, 0}, Row{"checkout fails", 7, 0, 7},
                           Row{"check-in fails", 0, 9, 9}, Row{"both fail", 7, 9, 7}}) {
        EffectHost host;
        if (row.checkout) host.FailCall(Callback::kCheckoutParam, 1, row.checkout);
        if (row.checkin) host.FailCall(Callback::kCheckinParam, 1, row.checkin);
        EXPECT_EQ(host.QueryDynamicFlags(), row.result) << row.name;
        // The check-in is made even after a failed checkout.
        ASSERT_EQ(host.CallNames(), (std::vector<std::string>{"checkout_param", "checkin_param"}));
        EXPECT_EQ(host.calls()[0].index, STAR_TYPE);
        // The check-in is handed the same record that the checkout filled.
        EXPECT_EQ(host.calls()[1].record, host.calls()[0].record) << row.name;
    }
}

// What reaches the host of a parameter. Slider: value, default, valid range, slider range,
// precision, display flags. Popup: value, default, number of choices. Colour: value, default.
std::array<double, 8> Fields(const PF_ParamDef& def) {
    // Packs the union member that matches the parameter type into eight doubles, so one array
    // comparison covers a whole row. A popup fills only the first three slots and leaves the other
    // five zero. A colour gives the value as alpha, red, green, blue and then the default in the
    // same order.
    const PF_FloatSliderDef& s = def.u.fs_d;
    const PF_PopupDef& p = def.u.pd;
    // All three references are taken up front, but each is read only in the branch for its own
    // parameter type.
    const PF_Pixel &c = def.u.cd.value, &d = def.u.cd.dephault;
    if (def.param_type == PF_Param_FLOAT_SLIDER) {
        return {s.value,      s.dephault,  s.valid_min,       s.valid_max,
                s.slider_min, s.slider_max, 1.0 * s.precision, 1.0 * s.display_flags};
    }
    if (def.param_type == PF_Param_POPUP)
        return {1.0 * p.value, 1.0 * p.dephault, 1.0 * p.num_choices};
    return {1.0 * c.alpha, 1.0 * c.red, 1.0 * c.green, 1.0 * c.blue,
            1.0 * d.alpha, 1.0 * d.red, 1.0 * d.green, 1.0 * d.blue};
}

TEST(EffectParamsSetup, RegistersElevenParametersFieldByField) {
    constexpr PF_ParamType kSlider = PF_Param_FLOAT_SLIDER, kPopup = PF_Param_POPUP;
    struct Row { const char* name; PF_ParamType type; std::array<double, 8> fields;
                 const char* choices; };
    // Fields are in the layout Fields() returns. For example, Type's {2, 2, 12} is value 2,
    // default 2 and 12 choices.
    const Row rows[] = {
        {"Type", kPopup, {2, 2, 12},
         "Streak|4-pointed star|6-pointed star|8-pointed star|10-pointed star|12-pointed star|"
         "14-pointed star|16-pointed star|Hollywood star|Hyper star|North star|Vector star"},
        {"Source Blend", kSlider, {100, 100, 0, 100, 0, 100, 1, 1}, ""},
        {"Effect Blend", kSlider, {100, 100, 0, 500, 0, 500, 1, 1}, ""},
        {"Boost Highlights", kSlider, {10, 10, 0, 100, 0, 100, 1, 1}, ""},
        {"Star Size", kSlider, {50, 50, 0, 100, 0, 100, 1, 1}, ""},
        {"Cutoff", kSlider, {70, 70, 0, 100, 0, 100, 1, 1}, ""},
        {"Angle", kSlider, {23, 23, 0, 180, 0, 180, 1, 0}, ""},
        {"Frequency", kSlider, {1.5, 1.5, 1, 10, 1, 10, 1, 0}, ""},
        {"Color Shift", kSlider, {12, 12, -100, 100, -100, 100, 1, 1}, ""},
        {"Color Filter", PF_Param_COLOR, {255, 255, 255, 255, 255, 255, 255, 255}, ""},
        {"Alpha", kPopup, {1, 1, 2}, "Opaqe|Original"},
    };
    HostStandIn host(Entry(), SmallLayer());
    ASSERT_EQ(host.ParamsSetup(), PF_Err_NONE);
    EXPECT_EQ(host.out_data().num_params, STAR_NUM_PARAMS);
    const auto adds = host.CallsOf(Callback::kAddParam);
    ASSERT_EQ(adds.size(), 11u);
    for (size_t i = 0; i < adds.size(); ++i) {
        const PF_ParamDef& def = adds[i].param;
        SCOPED_TRACE(rows[i].name);
        // Every add is made with index -1.
        EXPECT_EQ(adds[i].index, -1);
        EXPECT_STREQ(def.name, rows[i].name);
        EXPECT_EQ(def.param_type, rows[i].type);
        EXPECT_EQ(Fields(def), rows[i].fields);
        EXPECT_EQ(host.registered_params()[i].choices, rows[i].choices);
        // The OR is zero only when the id, every UI field and the flags are all zero.
        EXPECT_EQ(def.uu.id | def.ui_flags | def.ui_width | def.ui_height | def.flags, 0);
        if (def.param_type == kSlider) {
            EXPECT_STREQ(def.u.fs_d.value_desc, "");
            EXPECT_EQ(def.u.fs_d.fs_flags, 0u);
            EXPECT_EQ(def.u.fs_d.curve_tolerance, 0.0f);
        }
    }
    // Every name through the host's strcpy but "Angle", which the standard library copies.
    std::vector<std::string> copied;
    // The host logs each strcpy with the copied name in its format field.
    for (const auto& call : host.CallsOf(Callback::kStrcpy)) copied.push_back(call.format);
    EXPECT_EQ(copied, (std::vector<std::string>{"Type", "Source Blend", "Effect Blend", "Boost Highlights",
                                                "Star Size", "Cutoff", "Frequency", "Color Shift",
                                                "Color Filter", "Alpha"}));
    // The first refusal ends the registering.
    for (int refused : {1, 4}) {
        HostStandIn host(Entry(), SmallLayer());
        host.FailCall(Callback::kAddParam, refused, PF_Err_INVALID_INDEX);
        EXPECT_EQ(host.ParamsSetup(), PF_Err_INVALID_INDEX) << refused;
        EXPECT_EQ(host.CountOf(Callback::kAddParam), refused);
        EXPECT_EQ(host.out_data().num_params, STAR_NUM_PARAMS);
    }
}

// Corners in left, top, right, bottom order, so two rectangles compare as arrays.
std::array<A_long, 4> Corners(const PF_LRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The request reaches the layer checkout as given but for the zero-alpha flag, "Type" is checked
// in again, and whatever fails, the whole downsampled layer is claimed with extra pixels.
TEST(EffectSmartPreRender, ChecksTheLayerOutAndClaimsTheWholeLayer) {
    // Since pre-render never calls it, FailCall on this callback arranges no failure.
    const Callback kNone = Callback::kAddParam;  // never called here
    const Callback kOut = Callback::kCheckoutParam, kLayer = Callback::kCheckoutLayer;
    const Callback kIn = Callback::kCheckinParam;
    const std::vector<std::string> all = {"checkout_param", "checkout_layer", "checkin_param"};
    const std::vector<std::string> without_layer = {all[0], all[2]};
    // A row's width and downsample factors give the expected right and bottom edges of the claimed
    // rectangle. failing makes a call return 7, and failing_later makes one return 9.
    struct Row { const char* name; A_long width; PF_RationalScale x, y; A_long right, bottom;
                 Callback failing, failing_later; };
    // A checkout's 7 goes before the Type check-in's 9, which is made all the same.
    for (const Row& row : {Row{"full resolution", 1920, {1, 1}, {1, 1}, 1920, 1080, kNone, kNone},
                           Row{"half, odd width truncates", 1921, {1, 2}, {1, 2}, 960, 540, kNone, kNone},
                           Row{"half height", 1920, {1, 1}, {1, 2}, 1920, 540, kOut, kIn},
                           Row{"low 32 bits", 4096, {1 << 20, 1}, {1, 1}, 0, 1080, kLayer, kIn},
                           Row{"unsigned division", 10, {-1, 2}, {1, 1}, 2147483643, 1080, kNone, kIn}}) {
        EffectHost host;
        SCOPED_TRACE(row.name);
        host.in_data().width = row.width, host.in_data().height = 1080;
        host.in_data().downsample_x = row.x, host.in_data().downsample_y = row.y;
        host.SetRequestRect({100, 50, 400, 300});
        // A nonzero rectangle, field and channel mask make the forwarded request distinguishable
        // from a zeroed one.
        host.request().field = 2, host.request().channel_mask = 0x7;
        // With 0x4 preset, the expected 0x5 shows the effect adding 0x1 and keeping what was
        // there.
        host.pre_render_output().flags = 0x4;
        host.FailCall(row.failing, 1, 7);
        host.FailCall(row.failing_later, 1, 9);
        EXPECT_EQ(host.SmartPreRender(), row.failing != kNone ? 7 : row.failing_later != kNone ? 9 : 0);
        const PF_PreRenderOutput& out = host.pre_render_output();
        // The claim starts at 0, 0 whatever the request rectangle {100, 50, 400, 300} asked for.
        EXPECT_EQ(Corners(out.result_rect), (std::array<A_long, 4>{0, 0, row.right, row.bottom}));
        EXPECT_EQ(Corners(out.max_result_rect), Corners(out.result_rect));
        EXPECT_EQ(out.flags, 0x5);
        // A failed Type checkout skips the layer checkout, but Type is still checked in.
        ASSERT_EQ(host.CallNames(), row.failing == kOut ? without_layer : all);
        if (row.failing == kOut) continue;
        const standin::CallRecord& layer = host.calls()[1];
        EXPECT_EQ(host.calls()[0].index, STAR_TYPE);
        EXPECT_EQ(host.calls()[2].resolved_index, STAR_TYPE);
        EXPECT_EQ(layer.index, STAR_INPUT);
        EXPECT_EQ(layer.checkout_id, 0);
        PF_RenderRequest expected = host.request();
        expected.preserve_rgb_of_zero_alpha = 1;
        // The whole struct is compared byte for byte. Only preserve_rgb_of_zero_alpha may differ
        // from the host's request.
        EXPECT_EQ(std::memcmp(&layer.request, &expected, sizeof expected), 0);
    }
}

TEST(EffectSmartRender, RoadOfOneFrame) {
    // The log spans both commands: the pre-render's three calls, then the render's pixel and
    // output checkouts, 11 parameter checkouts, the two suites with the format query and the
    // update, the two releases and 11 check-ins.
    std::vector<std::string> road = {"checkout_param", "checkout_layer", "checkin_param",
                                     "checkout_layer_pixels", "checkout_output"};
    road.insert(road.end(), 11, "checkout_param");
    road.insert(road.end(), {"AcquireSuite PF World Suite 2", "PF_GetPixelFormat",
                             "AcquireSuite PF Param Utils Suite 2", "PF_UpdateParamUI",
                             "ReleaseSuite PF World Suite 2",
                             "ReleaseSuite PF Param Utils Suite 2"});
    road.insert(road.end(), 11, "checkin_param");
    for (PixelDepth depth : {PixelDepth::k8, PixelDepth::k16, PixelDepth::kFloat}) {
        // A 20 x 16 input inside the 32 x 24 output, placed at (5, 3), so the offset decides which
        // output pixels are written.
        EffectHost host(SmallLayer(depth, 20, 16));
        host.SetInputOffset(5, 3);
        host.SetCheckoutMaxResultRect(PF_LRect{0, 0, 32, 24});  // the offset is not the maximum's
        ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
        ASSERT_EQ(host.SmartRender(), PF_Err_NONE);
        std::vector<std::string> steps;
        for (const auto& c : host.calls()) {
            const std::string suite = " " + c.suite_name + " " + std::to_string(c.suite_version);
            // Suite calls carry the suite's name and version after the callback name. All other
            // calls are named alone.
            steps.push_back(CallbackName(c.callback) + (c.suite_name.empty() ? "" : suite));
        }
        ASSERT_EQ(steps, road);
        // Checkout 0 is the pre-render's "Type"; the update is handed the record checked out.
        const standin::CallRecord update = host.CallsOf(Callback::kUpdateParamUI).at(0);
        EXPECT_EQ(update.index, STAR_BOOST);
        EXPECT_EQ(update.record, host.CallsOf(Callback::kCheckoutParam).at(STAR_BOOST).record);
        // The pixel format is asked of the input's own layer definition.
        EXPECT_EQ(host.CallsOf(Callback::kGetPixelFormat).at(0).record, host.input().def());
        EXPECT_EQ(host.CallsOf(Callback::kCheckoutLayerPixels).at(0).checkout_id, 0);
        EXPECT_TRUE(Pixels(host.output()) == ExpectedFrame(host, 5, 3));

        // A pre-render whose layer checkout fails leaves the offsets of the one before.
        host.SetInputOffset(9, 7);
        // nth is 2 because the first pre-render on this host already made one layer checkout.
        host.FailCall(Callback::kCheckoutLayer, 2, PF_Err_INVALID_INDEX);
        ASSERT_EQ(host.SmartPreRender(), PF_Err_INVALID_INDEX);
        // The marker is painted again, so the check below sees a fresh render and not the previous
        // frame.
        PaintMarker(host.output());
        ASSERT_EQ(host.SmartRender(), PF_Err_NONE);
        // The render still places the input at (5, 3), not (9, 7).
        EXPECT_TRUE(Pixels(host.output()) == ExpectedFrame(host, 5, 3));
    }
}

using Arrange = std::function<void(HostStandIn&)>;

Arrange Fail(Callback callback, int nth, PF_Err code) {
    // Makes the nth call of callback return code.
    return [=](HostStandIn& h) { h.FailCall(callback, nth, code); };
}

Arrange Withhold(const char* suite) {
    // Acquiring version 2 of that suite is answered with {false, 0}. The rows that use it expect
    // 516 and the load message.
    return [=](HostStandIn& h) { h.SetSuiteAnswer(suite, 2, {false, 0}); };
}

// The nth check-in fails with 9 as well, after the failure `earlier` arranges: the earlier code wins.
Arrange AndCheckinFails(Arrange earlier, int nth) {
    return [=](HostStandIn& h) {
        // The earlier failure is arranged first and the check-in failure second, so both are in
        // place before the render.
        earlier(h);
        h.FailCall(Callback::kCheckinParam, nth, 9);
    };
}

// A parameter checkout that throws what is not an integer code (those: ThrowFromCall).
PF_Err ThrowBadCast(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_ParamDef*) {
    // Because this replaces the host's checkout function, its calls do not reach the log. That is
    // why the row using it counts no parameter checkouts.
    throw std::bad_cast();
}

// Counts: parameter checkouts, suites acquired (each released again), PF_UpdateParamUI calls.
TEST(EffectSmartRender, FailureHandling) {
    // rendered means the output must match the expected frame; otherwise it must still hold the
    // pixels from before the render. message is the expected return_msg.
    struct Row { const char* name; Arrange arrange; PF_Err result; std::array<int, 3> counts;
                 bool rendered = false; const char* message = ""; };
    const char* kLoad = "Couldn't load suite.";
    // The counts show how far each render got. Pixel or output checkout failures stop before any
    // parameter checkout, a failing sixth checkout stops at 6, and rows reaching both suites
    // acquire 2. A failing third check-in still renders yet returns 9.
    const Row rows[] = {
        {"pixel checkout, last check-in", AndCheckinFails(Fail(Callback::kCheckoutLayerPixels, 1, 7), 11), 7, {0, 0, 0}},
        {"output checkout, first check-in", AndCheckinFails(Fail(Callback::kCheckoutOutput, 1, 7), 1), 7, {0, 0, 0}},
        {"sixth parameter checkout, third check-in", AndCheckinFails(Fail(Callback::kCheckoutParam, 6, 7), 3), 7, {6, 0, 0}},
        {"third check-in alone", Fail(Callback::kCheckinParam, 3, 9), 9, {11, 2, 1}, true},
        {"no input pixels", [](auto& h) { h.SetInputWorldNull(true); }, 0, {11, 0, 0}},
        {"no basic suite", [](auto& h) { h.SetBasicSuiteMissing(true); }, 516, {11, 0, 0}},
        {"no World suite, first check-in", AndCheckinFails(Withhold("PF World Suite"), 1), 516, {11, 1, 0}, false, kLoad},
        {"format query, first check-in", AndCheckinFails(Fail(Callback::kGetPixelFormat, 1, 8), 1), 8, {11, 1, 0}},
        {"no Param Utils suite, fourth check-in", AndCheckinFails(Withhold("PF Param Utils Suite"), 4), 516, {11, 2, 0},
         true, kLoad},
        {"unknown pixel format", [](auto& h) { h.SetReportedPixelFormat(0x1234); }, 0, {11, 2, 1}},
        {"bad_cast thrown", [](auto& h) { h.in_data().inter.checkout_param = &ThrowBadCast; },
         PF_Err_INTERNAL_STRUCT_DAMAGED, {0, 0, 0}},
        {"empty output", [](auto& h) { h.output().def()->height = 0; }, 0, {11, 2, 1}},
    };
    for (const Row& row : rows) {
        EffectHost host;
        SCOPED_TRACE(row.name);
        // The render relies on a successful pre-render first. The log is cleared afterwards, so
        // the counts below are the render's own.
        ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
        host.ClearCalls();
        // Saved and restored after the render, because one row sets the output's height to 0, and
        // Pixels must read the whole world again.
        const PF_LayerDef output = *host.output().def();
        const Frame before = Pixels(host.output());
        row.arrange(host);
        EXPECT_EQ(host.SmartRender(), row.result);
        *host.output().def() = output;
        const int acquires = host.CountOf(Callback::kAcquireSuite);
        EXPECT_EQ((std::array<int, 3>{host.CountOf(Callback::kCheckoutParam), acquires,
                                      host.CountOf(Callback::kUpdateParamUI)}),
                  row.counts);
        // Every suite acquired is released again, on each road.
        EXPECT_EQ(host.CountOf(Callback::kReleaseSuite), acquires);
        // All 11 parameters are checked in, even where only 6 or none were checked out.
        EXPECT_EQ(host.CountOf(Callback::kCheckinParam), 11);
        EXPECT_STREQ(host.out_data().return_msg, row.message);
        EXPECT_TRUE(Pixels(host.output()) == (row.rendered ? ExpectedFrame(host) : before));
    }
}

// A host exception ends the command; clean-up still checks in and releases what it holds, and a
// host callback that throws again on that road does not replace the first error.
TEST(EffectSmartRender, AnExceptionDuringCleanUpKeepsTheFirstError) {
    // first throws 33 at its nth call. again throws 44 at nth 0, which the row names read as every
    // call. releases and checkins count what clean-up still did.
    struct Row { const char* name; Callback first; int nth; Callback again; int releases, checkins; };
    const Row rows[] = {
        {"third parameter checkout, then every check-in", Callback::kCheckoutParam, 3, Callback::kCheckinParam, 0, 11},
        {"format query, then the World suite's release", Callback::kGetPixelFormat, 1, Callback::kReleaseSuite, 1, 11},
        {"Param Utils update, then both releases", Callback::kUpdateParamUI, 1, Callback::kReleaseSuite, 2, 11},
        {"pre-render's layer checkout, then Type's check-in", Callback::kCheckoutLayer, 1, Callback::kCheckinParam, 0, 1},
    };
    for (const Row& row : rows) {
        EffectHost host;
        SCOPED_TRACE(row.name);
        host.ThrowFromCall(row.first, row.nth, 33);
        host.ThrowFromCall(row.again, 0, 44);
        // The layer checkout belongs to the pre-render, so that row sends the pre-render. There
        // only Type is checked in and no suite is held.
        EXPECT_EQ(row.first == Callback::kCheckoutLayer ? host.SmartPreRender() : host.SmartRender(), 33);
        EXPECT_EQ(host.CountOf(Callback::kReleaseSuite), row.releases);
        EXPECT_EQ(host.CountOf(Callback::kCheckinParam), row.checkins);
    }
}

}  // namespace
}  // namespace effect_test
