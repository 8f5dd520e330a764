#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/cli/RenderJob.h"
#include "host/cli/RenderOptions.h"

namespace {

template <class Parse>
std::string ErrorOf(Parse parse) {
    try {
        parse();
    } catch (const OptionError& e) {
        return e.what();
    } catch (const RenderError& e) {
        return e.what();
    }
    return "";
}

TEST(Options, StarTypeByNumberOrName) {
    const struct {
        const char* text;
        int type;
    } cases[] = {{"1", 1},           {"12", 12},
                 {"streak", 1},      {"4-pointed star", 2},
                 {"4-POINTED-STAR", 2}, {"Hollywood star", 9},
                 {"hollywood-star", 9}, {"HYPER STAR", 10},
                 {"north-star", 11},  {"Vector star", 12}};
    for (const auto& c : cases) EXPECT_EQ(ParseStarType("--type", c.text), c.type) << c.text;
    for (const char* bad : {"0", "13", "-1", "hollywood", "", "9 "})
        EXPECT_NE(ErrorOf([&] { ParseStarType("--type", bad); }).find("--type: "),
                  std::string::npos)
            << bad;
}

TEST(Options, AlphaModes) {
    for (const char* text : {"opaque", "Opaqe", "OPAQUE", "1"})
        EXPECT_EQ(ParseAlphaMode("--alpha", text), 1) << text;
    for (const char* text : {"original", "Original", "2"})
        EXPECT_EQ(ParseAlphaMode("--alpha", text), 2) << text;
    for (const char* bad : {"0", "3", "transparent"})
        EXPECT_THROW(ParseAlphaMode("--alpha", bad), OptionError) << bad;
}

TEST(Options, SlidersAcceptTheirRangeOnly) {
    for (const SliderSpec& s : kSliders) {
        EXPECT_EQ(ParseSlider(s, std::to_string(s.min)), s.min) << s.flag;
        EXPECT_EQ(ParseSlider(s, std::to_string(s.max)), s.max) << s.flag;
        const std::string below = ErrorOf([&] { ParseSlider(s, std::to_string(s.min - 0.5)); });
        EXPECT_EQ(below.rfind(std::string(s.flag) + ": ", 0), 0u) << below;
        EXPECT_NE(below.find("outside"), std::string::npos) << below;
        EXPECT_THROW(ParseSlider(s, std::to_string(s.max + 0.001)), OptionError) << s.flag;
        for (const char* bad : {"", "abc", "5x", "nan", "inf"})
            EXPECT_THROW(ParseSlider(s, bad), OptionError) << s.flag << " " << bad;
    }
}

TEST(Options, ColoursRatiosOffsetsAndDepths) {
    const PF_Pixel c = ParseColor("--color-filter", "255,128,0");
    EXPECT_EQ((std::array<int, 4>{c.alpha, c.red, c.green, c.blue}),
              (std::array<int, 4>{255, 255, 128, 0}));
    for (const char* bad : {"256,0,0", "-1,0,0", "1,2", "1,2,3,4", "a,b,c", ""})
        EXPECT_THROW(ParseColor("--color-filter", bad), OptionError) << bad;

    const PF_RationalScale r = ParseRatio("--pixel-aspect", "10/11", false);
    EXPECT_EQ(r.num, 10);
    EXPECT_EQ(r.den, 11u);
    EXPECT_EQ(ParseRatio("--downsample", "1/2", true).den, 2u);
    EXPECT_EQ(ParseRatio("--pixel-aspect", "2/1", false).num, 2);
    for (const char* bad : {"0/1", "1/0", "-1/2", "1:2", "1/2/3", "3000000000/1"})
        EXPECT_THROW(ParseRatio("--pixel-aspect", bad, false), OptionError) << bad;
    EXPECT_THROW(ParseRatio("--downsample", "2/1", true), OptionError);

    EXPECT_EQ(ParseOffset("--offset", "-5,3"), (std::pair<A_long, A_long>{-5, 3}));
    for (const char* bad : {"5", "1,2,3", "x,1", "1,3000000000"})
        EXPECT_THROW(ParseOffset("--offset", bad), OptionError) << bad;

    EXPECT_EQ(ParseDepth("--depth", "16"), WorldDepth::k16);
    EXPECT_THROW(ParseDepth("--depth", "24"), OptionError);
}

CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "starfilter-render");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, DefaultsAreTheRegisteredOnes) {
    const CommandLine line = Parse({"in.png", "out.png"});
    ASSERT_EQ(line.outcome, CommandLine::Outcome::kRun) << line.text;
    const RenderOptions& o = line.options;
    EXPECT_EQ(o.input, "in.png");
    EXPECT_EQ(o.output, "out.png");
    EXPECT_FALSE(o.depth.has_value());
    EXPECT_EQ(o.effect.type, 2);
    EXPECT_EQ(o.effect.alpha, 1);
    for (std::size_t i = 0; i < kSliders.size(); ++i)
        EXPECT_EQ(o.effect.sliders[i], kSliders[i].dephault) << kSliders[i].flag;
    EXPECT_EQ(o.effect.color_filter.red, 255);
    EXPECT_EQ(o.downsample.num, 1);
    EXPECT_EQ(o.offset_x, 0);
}

TEST(CommandLine, EveryOptionReachesItsValue) {
    const CommandLine line =
        Parse({"--type", "Hollywood star", "--source-blend", "50", "--effect-blend", "250",
               "--boost", "40", "--star-size", "20", "--cutoff", "60", "--angle", "90",
               "--frequency", "3", "--color-shift", "-50", "--color-filter", "10,20,30",
               "--alpha", "original", "--pixel-aspect", "10/11", "--downsample", "1/2",
               "--offset=-4,7", "--depth", "32", "--plugin", "/x/m.so", "in.exr", "out.exr"});
    ASSERT_EQ(line.outcome, CommandLine::Outcome::kRun) << line.text;
    const RenderOptions& o = line.options;
    EXPECT_EQ(o.effect.type, 9);
    EXPECT_EQ(o.effect.sliders, (std::array<double, 8>{50, 250, 40, 20, 60, 90, 3, -50}));
    EXPECT_EQ(o.effect.color_filter.blue, 30);
    EXPECT_EQ(o.effect.alpha, 2);
    EXPECT_EQ(o.pixel_aspect.den, 11u);
    EXPECT_EQ(o.downsample.den, 2u);
    EXPECT_EQ(o.offset_x, -4);
    EXPECT_EQ(o.offset_y, 7);
    EXPECT_EQ(o.depth, WorldDepth::k32);
    EXPECT_EQ(o.plugin, "/x/m.so");
}

TEST(CommandLine, ProblemsComeBackAsOneLine) {
    const std::vector<std::vector<const char*>> cases = {
        {"in.png"},
        {"--frobnicate", "in.png", "out.png"},
        {"--boost", "101", "in.png", "out.png"},
        {"--type", "13", "in.png", "out.png"},
        {"--boost", "in.png", "out.png"},
        {"in.png", "out.png", "extra.png"},
    };
    for (const auto& args : cases) {
        const CommandLine line = Parse(args);
        EXPECT_EQ(line.outcome, CommandLine::Outcome::kError) << args[0];
        EXPECT_FALSE(line.text.empty()) << args[0];
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
    }
}

TEST(CommandLine, HelpListsEveryOptionWithItsRange) {
    const CommandLine line = Parse({"--help"});
    ASSERT_EQ(line.outcome, CommandLine::Outcome::kHelp);
    for (const SliderSpec& s : kSliders) {
        const auto at = line.text.find(s.flag);
        ASSERT_NE(at, std::string::npos) << s.flag;
        const std::string entry = line.text.substr(at, line.text.find('\n', at) - at);
        EXPECT_NE(entry.find(s.name), std::string::npos) << entry;
        EXPECT_NE(entry.find(" to "), std::string::npos) << entry;
        EXPECT_NE(entry.find("(default "), std::string::npos) << entry;
    }
    for (const char* flag : {"--type", "--color-filter", "--alpha", "--depth", "--pixel-aspect",
                             "--downsample", "--offset", "--plugin"})
        EXPECT_NE(line.text.find(flag), std::string::npos) << flag;
}

TEST(FrameLimits, ThirtyTwoBitSizesOfTheEffect) {
    const struct {
        const char* name;
        std::int64_t width, height;
        bool fits;
    } cases[] = {
        {"one pixel", 1, 1, true},
        {"largest square", 11584, 11584, true},
        {"one past the largest square", 11585, 11585, false},
        {"wide, effect buffer just fits", 40000, 4473, true},
        {"wide, effect buffer too big", 40000, 4474, false},
        {"empty", 0, 10, false},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameFitsEffect(c.width, c.height), c.fits) << c.name;
}

TEST(FrameLimits, DownsampledFrameIsChecked) {
    int w = 0, h = 0;
    CheckFrame(1921, 1080, PF_RationalScale{1, 2}, &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    EXPECT_NE(ErrorOf([&] { CheckFrame(1, 1, PF_RationalScale{1, 2}, &w, &h); }).find("empty"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { CheckFrame(20000, 20000, PF_RationalScale{1, 1}, &w, &h); })
                  .find("too large for the effect"),
              std::string::npos);
    CheckFrame(20000, 20000, PF_RationalScale{1, 2}, &w, &h);
    EXPECT_EQ(w, 10000);
}

}  // namespace
