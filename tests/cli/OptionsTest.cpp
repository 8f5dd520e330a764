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
    const PF_Pixel c = ParseColor("--color-filter", "255,128,0");
    EXPECT_EQ((std::array<int, 4>{c.alpha, c.red, c.green, c.blue}),
              (std::array<int, 4>{255, 255, 128, 0}));
    for (const char* bad : {"256,0,0", "-1,0,0", "1,2", "1,2,3,4", "a,b,c", ""})
        EXPECT_THROW(ParseColor("--color-filter", bad), OptionError) << bad;
    for (const char* bad : {"0/1", "1/0", "-1/2", "1:2", "1/2/3", "3000000000/1"})
        EXPECT_THROW(ParseRatio("--pixel-aspect", bad, false), OptionError) << bad;
    EXPECT_EQ(ParseRatio("--pixel-aspect", "2/1", false).num, 2);
    EXPECT_THROW(ParseRatio("--downsample", "2/1", true), OptionError);
    for (const char* bad : {"5", "1,2,3", "x,1", "1,3000000000"})
        EXPECT_THROW(ParseOffset("--offset", bad), OptionError) << bad;
    EXPECT_THROW(ParseDepth("--depth", "24"), OptionError);
}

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
