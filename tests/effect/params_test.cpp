/*
 * Checks the effect's parameter registration against kRegistrations, one row per add call and in
 * the same order. Each definition is compared according to its type: popups by value, default and
 * choice list; float sliders by range, default, precision and display flags; the colour by opaque
 * white value and default. The host's strcpy log shows which names it copied, and a second test
 * shows that the first refused add ends the registering.
 */
#include "tests/effect/EffectHost.h"

namespace effect_test {
namespace {

// kRegistrations[i] is compared with the ith add the host logged.
struct Registration {
    const char* name;
    PF_ParamType type;
    float min, max, dephault;  // sliders: range and default; popups: choices and default
    A_short display_flags;
    const char* choices;
};

// Percent display for the blends, sizes and shift; plain numbers for Angle and Frequency.
constexpr A_short kPercent = PF_ValueDisplayFlag_PERCENT;
constexpr A_short kPlain = PF_ValueDisplayFlag_NONE;
const Registration kRegistrations[] = {
    {"Type", PF_Param_POPUP, 1, 12, 2, 0,
     "Streak|4-pointed star|6-pointed star|8-pointed star|10-pointed star|12-pointed star|"
     "14-pointed star|16-pointed star|Hollywood star|Hyper star|North star|Vector star"},
    {"Source Blend", PF_Param_FLOAT_SLIDER, 0, 100, 100, kPercent, ""},
    {"Effect Blend", PF_Param_FLOAT_SLIDER, 0, 500, 100, kPercent, ""},
    {"Boost Highlights", PF_Param_FLOAT_SLIDER, 0, 100, 10, kPercent, ""},
    {"Star Size", PF_Param_FLOAT_SLIDER, 0, 100, 50, kPercent, ""},
    {"Cutoff", PF_Param_FLOAT_SLIDER, 0, 100, 70, kPercent, ""},
    {"Angle", PF_Param_FLOAT_SLIDER, 0, 180, 23, kPlain, ""},
    {"Frequency", PF_Param_FLOAT_SLIDER, 1, 10, 1.5f, kPlain, ""},
    {"Color Shift", PF_Param_FLOAT_SLIDER, -100, 100, 12, kPercent, ""},
    {"Color Filter", PF_Param_COLOR, 0, 0, 0, 0, ""},
    {"Alpha", PF_Param_POPUP, 1, 2, 1, 0, "Opaqe|Original"},
};

TEST(EffectParamsSetup, RegistersElevenParametersFieldByField) {
    HostStandIn host(Entry(), SmallLayer());
    ASSERT_EQ(host.ParamsSetup(), PF_Err_NONE);
    EXPECT_EQ(host.out_data().num_params, STAR_NUM_PARAMS);
    const auto adds = host.CallsOf(Callback::kAddParam);
    ASSERT_EQ(adds.size(), 11u);
    // The host's strcpy names every parameter but "Angle", which the effect copies itself.
    std::vector<std::string> host_copied;
    for (const auto& call : host.CallsOf(Callback::kStrcpy)) host_copied.push_back(call.format);
    EXPECT_EQ(host_copied, (std::vector<std::string>{"Type", "Source Blend", "Effect Blend",
                                                     "Boost Highlights", "Star Size", "Cutoff",
                                                     "Frequency", "Color Shift", "Color Filter",
                                                     "Alpha"}));
    for (size_t i = 0; i < adds.size(); ++i) {
        const Registration& want = kRegistrations[i];
        const PF_ParamDef& def = adds[i].param;
        SCOPED_TRACE(want.name);
        EXPECT_EQ(adds[i].index, -1);
        // Registered indices run from 1 to 11, one past the add order.
        EXPECT_EQ(host.registered_params()[i].index, static_cast<PF_ParamIndex>(i + 1));
        EXPECT_STREQ(def.name, want.name);
        EXPECT_EQ(def.param_type, want.type);
        // The OR is zero only if the id, the UI fields and the flags are each zero.
        EXPECT_EQ(def.uu.id | def.ui_flags | def.ui_width | def.ui_height | def.flags, 0);
        if (want.type == PF_Param_POPUP) {
            EXPECT_EQ(def.u.pd.value, want.dephault);
            EXPECT_EQ(def.u.pd.dephault, want.dephault);
            // For popups, max holds the choice count: 12 for Type and 2 for Alpha.
            EXPECT_EQ(def.u.pd.num_choices, want.max);
            EXPECT_EQ(host.registered_params()[i].choices, want.choices);
        } else if (want.type == PF_Param_FLOAT_SLIDER) {
            const PF_FloatSliderDef& s = def.u.fs_d;
            // The float default widened to double. Values such as 1.5f convert exactly.
            EXPECT_EQ(s.value, static_cast<double>(want.dephault));
            EXPECT_EQ(s.dephault, want.dephault);
            EXPECT_EQ(s.valid_min, want.min);
            EXPECT_EQ(s.valid_max, want.max);
            EXPECT_EQ(s.slider_min, want.min);
            EXPECT_EQ(s.slider_max, want.max);
            EXPECT_EQ(s.precision, 1);
            EXPECT_EQ(s.display_flags, want.display_flags);
            EXPECT_STREQ(s.value_desc, "");
            EXPECT_EQ(s.fs_flags, 0u);
            EXPECT_EQ(s.curve_tolerance, 0.0f);
        } else {
            for (const PF_Pixel& p : {def.u.cd.value, def.u.cd.dephault}) {
                // For 8-bit channels, the AND equals 255 only when all four are 255.
                EXPECT_EQ(p.alpha & p.red & p.green & p.blue, 255);
            }
        }
    }
}

TEST(EffectParamsSetup, FirstRefusedAddEndsTheRegistering) {
    // Refusing the first add and a middle one shows that the add count always stops at the refused
    // call.
    for (int refused : {1, 4}) {
        HostStandIn host(Entry(), SmallLayer());
        host.FailCall(Callback::kAddParam, refused, PF_Err_INVALID_INDEX);
        EXPECT_EQ(host.ParamsSetup(), PF_Err_INVALID_INDEX) << refused;
        EXPECT_EQ(host.CountOf(Callback::kAddParam), refused);
        EXPECT_EQ(host.out_data().num_params, STAR_NUM_PARAMS);
    }
}

}  // namespace
}  // namespace effect_test
