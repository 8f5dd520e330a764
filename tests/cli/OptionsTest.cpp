/*
 * Tests the parsers that turn option text into effect values: each slider against its spec's
 * inclusive range, a color as three 0 to 255 components, ratios, offsets, the depth, and popups by
 * number or name. Every refusal throws OptionError. ProblemWith turns a refusal into its message,
 * so the exact wording can be checked. Numbers are read as plain decimal text, and a value too
 * large for its type still reaches the range check.
 */
#include <gtest/gtest.h>

#include "host/cli/RenderOptions.h"

namespace {

TEST(Options, EachValueAcceptsItsRangeOnly) {
    for (const SliderSpec& s : kSliders) {
        EXPECT_EQ(ParseSlider(s, std::to_string(s.min)), s.min) << s.flag;
        EXPECT_EQ(ParseSlider(s, std::to_string(s.max)), s.max) << s.flag;
        for (const std::string& bad : std::vector<std::string>{std::to_string(s.min - 0.5),
                 std::to_string(s.max + 0.001), "", "abc", "5x", "nan", "inf"})
            EXPECT_THROW(ParseSlider(s, bad), OptionError) << s.flag << " " << bad;
    }
    // Only three components are given, yet alpha comes back as 255; the array lists alpha first to
    // match that field order.
    const PF_Pixel c = ParseColor("--color-filter", "255,128,0");
    EXPECT_EQ((std::array<int, 4>{c.alpha, c.red, c.green, c.blue}),
              (std::array<int, 4>{255, 255, 128, 0}));
    for (const char* bad : {"256,0,0", "-1,0,0", "1,2", "1,2,3,4", "a,b,c", ""})
        EXPECT_THROW(ParseColor("--color-filter", bad), OptionError) << bad;
    // A numerator of 3000000000 is past the 32-bit signed num even though the denominator is fine.
    for (const char* bad : {"0/1", "1/0", "-1/2", "1:2", "1/2/3", "3000000000/1"})
        EXPECT_THROW(ParseRatio("--pixel-aspect", bad, false), OptionError) << bad;
    EXPECT_EQ(ParseRatio("--pixel-aspect", "2/1", false).num, 2);
    // The same "2/1" that passes with the third argument false is refused when it is true.
    EXPECT_THROW(ParseRatio("--downsample", "2/1", true), OptionError);
    // An offset must be exactly two comma-separated integers, each within 32 bits.
    for (const char* bad : {"5", "1,2,3", "x,1", "1,3000000000"})
        EXPECT_THROW(ParseOffset("--offset", bad), OptionError) << bad;
    EXPECT_THROW(ParseDepth("--depth", "24"), OptionError);
}

// Returns an empty string when the text parses, otherwise the exception's message.
std::string ProblemWith(const SliderSpec& slider, const char* text) {
    try {
        ParseSlider(slider, text);
        return "";
    } catch (const OptionError& e) {
        return e.what();
    }
}

// A number's text means the same to every option: decimal only, and a number beyond the type's
// reach is still a number, for the option's range to judge.
TEST(Options, NumbersReadOneWayAndRatiosInLowestTerms) {
    // Index 2 is --boost, whose range of 0 to 100 percent appears in the expected message below.
    const SliderSpec& boost = kSliders[2];
    const std::pair<const char*, double> reals[] = {
        {"+5", 5}, {"5.", 5}, {".5", 0.5}, {"1E+1", 10}, {"-0", 0}, {"1e-310", 1e-310}};
    for (const auto& [text, value] : reals) EXPECT_EQ(ParseSlider(boost, text), value) << text;
    for (const char* text : {"0x2", " 5", "5 ", "inf", "1e", ".", "0x1p3", "5,0"})
        EXPECT_EQ(ProblemWith(boost, text), "--boost: '" + std::string(text) + "' is not a number");
    // 1e400 overflows a double, yet it is reported as outside the range rather than as not a
    // number. Likewise the subnormal 1e-310 is read and then fails frequency's 1 to 10.
    EXPECT_EQ(ProblemWith(boost, "1e400"), "--boost: 1e400 is outside 0 to 100 percent");
    EXPECT_EQ(ProblemWith(kSliders[6], "1e-310"), "--frequency: 1e-310 is outside 1 to 10");
    // A sign and leading zeros are allowed in each component: "+1" gives red 1.
    EXPECT_EQ(ParseColor("--color-filter", "+1,02,-0").red, 1);
    for (const char* bad : {" 1,2,3", "0x1,2,3", "1e1,2,3"})
        EXPECT_THROW(ParseColor("--color-filter", bad), OptionError) << bad;
    EXPECT_THROW(ParseOffset("--offset", "99999999999999999999,0"), OptionError);

    // A ratio is reduced before its terms must fit: 6/4 becomes 3/2, and 4000000000/2000000000
    // becomes 2/1 even though its numerator alone is too large.
    const std::pair<const char*, std::pair<A_long, A_u_long>> ratios[] = {
        {"1000000/2000000", {1, 2}}, {"6/4", {3, 2}}, {"4000000000/2000000000", {2, 1}}};
    for (const auto& [text, terms] : ratios) {
        const PF_RationalScale r = ParseRatio("--pixel-aspect", text, false);
        EXPECT_EQ(std::make_pair(r.num, r.den), terms) << text;
    }
}

// A name matches regardless of case, with a space and a hyphen treated alike. Partial names
// ("hollywood") and text with a trailing space are refused. The alpha list also accepts "Opaqe".
TEST(Options, PopupsByNumberOrName) {
    const std::pair<const char*, int> types[] = {
        {"1", 1}, {"12", 12}, {"streak", 1}, {"4-POINTED-STAR", 2}, {"Hollywood star", 9},
        {"hollywood-star", 9}, {"HYPER STAR", 10}, {"north-star", 11}, {"Vector star", 12}};
    for (const auto& [text, type] : types) EXPECT_EQ(ParseStarType("--type", text), type) << text;
    for (const char* bad : {"0", "13", "hollywood", "", "9 "})
        EXPECT_THROW(ParseStarType("--type", bad), OptionError) << bad;
    const std::pair<const char*, int> alphas[] = {
        {"opaque", 1}, {"Opaqe", 1}, {"1", 1}, {"ORIGINAL", 2}, {"2", 2}};
    for (const auto& [text, mode] : alphas) EXPECT_EQ(ParseAlphaMode("--alpha", text), mode);
    for (const char* bad : {"0", "3", "transparent"})
        EXPECT_THROW(ParseAlphaMode("--alpha", bad), OptionError) << bad;
}

}  // namespace
