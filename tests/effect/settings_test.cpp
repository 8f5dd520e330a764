// What the commands leave for the renderer, read straight from its settings and offsets: this
// program has the effect's command code compiled in and drives it through the host stand-in.
//
// Most slider values below were found by a short search for values at which the defined arithmetic
// and a near miss give different floats: the 0.1 of "Star Size" as 0.1f widened or as the double
// 0.1, a quotient rounded to float once or the value rounded to float first (or divided in float).
// The expected floats were worked out apart from the code; each row names the near miss's float.
#include <gtest/gtest.h>

#include "effect/ZuravoVadev.h"
#include "effect/render/RenderSettings.h"
#include "host/HostStandIn.h"

namespace {

struct Host : standin::HostStandIn {
    Host() : HostStandIn(&EntryPointFunc) {
        EXPECT_EQ(GlobalSetup(), PF_Err_NONE);
        EXPECT_EQ(ParamsSetup(), PF_Err_NONE);
    }
};

TEST(EffectSettings, SliderValuesBecomeSettingsWithOneRoundingToFloat) {
    const struct { const char* name; PF_ParamIndex index; double value; const float* setting; float expected; } rows[] = {
        {"Star Size 2.41, with the double 0.1: 1.99203193", STAR_SIZE, 2.41, &g_Power, 1.9920318126678467f},
        {"Color Shift -99.9, rounded twice or in float: 0.50049996", STAR_COLOR_SHIFT, -99.9, &g_fSaturation, 0.5005000233650208f},
        {"Color Shift 14.3, rounded twice or in float: 1.07150006", STAR_COLOR_SHIFT, 14.3, &g_fSaturation, 1.0714999437332153f},
        {"Source Blend 2.9, from a float: 0.0290000010", STAR_SOURCE_BLEND, 2.9, &g_BlendOriginal, 0.028999999165534973f},
        {"Effect Blend 0.7, from a float: 0.00699999975", STAR_EFFECT_BLEND, 0.7, &g_BlendEffect, 0.007000000216066837f},
        {"Effect Blend 500, unclamped", STAR_EFFECT_BLEND, 500, &g_BlendEffect, 5.0f},
        {"Boost Highlights 4.9, from a float: 0.0490000024", STAR_BOOST, 4.9, &g_Boost, 0.04899999871850014f},
        {"Cutoff 1.3, from a float: 0.0129999993", STAR_CUTOFF, 1.3, &g_Cutoff, 0.013000000268220901f},
        {"Angle 23.4", STAR_ANGLE, 23.4, &g_Angle, 23.399999618530273f},
        {"Frequency 7.3", STAR_FREQUENCY, 7.3, &g_fFrequency, 7.300000190734863f},
    };
    for (const auto& row : rows) {
        Host host;
        host.SetFloat(row.index, row.value);
        ASSERT_EQ(host.RenderFrame(), PF_Err_NONE) << row.name;
        EXPECT_EQ(*row.setting, row.expected) << row.name;
    }
}

// The defaults' settings are those of the render that the effect's tests compare frames with.
TEST(EffectSettings, PopupsColourAndAspect) {
    Host host;
    host.SetPopup(STAR_TYPE, 11);
    host.SetPopup(STAR_ALPHA, 2);
    host.SetColor(STAR_COLOR_FILTER, PF_Pixel{7, 128, 0, 255});
    host.in_data().pixel_aspect_ratio = {10, 11};
    ASSERT_EQ(host.RenderFrame(), PF_Err_NONE);
    EXPECT_TRUE(g_Type == 11 && g_Alpha == 0);
    EXPECT_TRUE(g_RMul == 0.501960813999176f && g_GMul == 0.0f && g_BMul == 1.0f) << g_RMul << " " << g_GMul << " " << g_BMul;
    EXPECT_EQ(g_Aspect, 0.9090909361839294f);
}

// The offsets are the left and top of the checkout's result rectangle, not of its maximum.
TEST(EffectSettings, PreRenderRecordsTheInputOffsetOfTheResultRectangle) {
    Host host;
    host.SetInputOffset(100, 50);
    host.SetCheckoutMaxResultRect(PF_LRect{-30, -20, 400, 300});
    ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
    EXPECT_TRUE(g_XOffset == 100 && g_YOffset == 50) << g_XOffset << ", " << g_YOffset;
}

}  // namespace
