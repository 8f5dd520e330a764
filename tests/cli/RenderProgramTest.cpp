#include <gtest/gtest.h>
#include <dlfcn.h>

#include <limits>

#include "host/HostStandIn.h"
#include "host/cli/ImageFile.h"
#include "host/cli/PixelConversion.h"
#include "host/cli/RenderJob.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// The module keeps its last DFT spec in a static; unloading it between tests would
// strand that memory, so this program holds the module for its whole life, as a host does.
void* const kModuleHeld = dlopen(STARFILTER_EFFECT_MODULE, RTLD_NOW);

ProgramRun RunRenderer(const std::vector<std::string>& args, const std::string& prefix = "") {
    return RunProgram(STARFILTER_RENDER_PROGRAM, args, prefix);
}

// The sanitizer's allocator reserves far more address space than any limit a test would set,
// and ends the process itself when an allocation fails.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryLimitsWork = false;
#else
constexpr bool kMemoryLimitsWork = true;
#endif

// The largest difference between two images, in file units; NaN or a size mismatch is infinite.
// Renders may differ in the last unit between processes: the transform's rounding depends on the
// plan the DFT library picks, and the integer formats truncate right at the source value.
float LargestDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return std::numeric_limits<float>::infinity();
    float largest = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        const float d = std::fabs(a.rgba[i] - b.rgba[i]);
        if (!(d <= largest)) largest = d;
    }
    return largest;
}

// One run's settings: the program's arguments and what they ask of the effect and the host.
struct Settings {
    std::vector<std::string> args;
    EffectValues effect;
    std::pair<A_long, A_long> offset;
    PF_RationalScale pixel_aspect;
    PF_RationalScale downsample = {1, 1};
};

// What the host stand-in library renders for the layer in `input` (already at the frame's size),
// converted as the program converts files.
Image RenderedByStandIn(const std::string& input, standin::PixelDepth depth, const Settings& s,
                        FileDepth out_depth) {
    EXPECT_NE(kModuleHeld, nullptr) << dlerror();
    standin::EffectModule module;
    EXPECT_TRUE(module.Load(STARFILTER_EFFECT_MODULE)) << module.error();
    ImageReader reader(input);
    const ImageInfo frame = reader.info();
    standin::LayerSettings layer;
    layer.width = frame.width * s.downsample.den / s.downsample.num;
    layer.height = frame.height * s.downsample.den / s.downsample.num;
    layer.depth = depth;
    layer.downsample_x = layer.downsample_y = s.downsample;
    layer.pixel_aspect = s.pixel_aspect;
    standin::HostStandIn host(module.entry(), layer);
    reader.ReadRows(IntoWorld(host.input(), frame));
    EXPECT_EQ(host.GlobalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.ParamsSetup(), PF_Err_NONE);
    host.SetPopup(1, s.effect.type);
    for (int i = 0; i < 8; ++i) host.SetFloat(2 + i, s.effect.sliders[i]);  // parameters 2 to 9
    host.SetColor(10, s.effect.color_filter);
    host.SetPopup(11, s.effect.alpha);
    host.SetInputOffset(s.offset.first, s.offset.second);
    EXPECT_EQ(host.RenderFrame(), PF_Err_NONE);
    Image out{host.output().width(), host.output().height(), out_depth, {}};
    const RowCallback read = OutOfWorld(host.output(), out_depth);
    RowStore row(out_depth, out.width);
    for (int y = 0; y < out.height; ++y) {
        read(y, row.Row(0));
        WithSampleType(out_depth, [&](auto sample) {
            const auto* samples = row.Row(0).As<decltype(sample)>();
            out.rgba.insert(out.rgba.end(), samples, samples + 4 * out.width);
        });
    }
    return out;
}

// A layer whose pixels differ strongly within every 2 × 2 cell, and the pixel at (1, 1) of each
// cell: what the host hands over when it downsamples by 1/2.
Image CellScene(int width, int height) {
    Image image{width, height, FileDepth::k8, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (float v : {(x % 2 * 2 + y % 2) * 80.0f, float(x * 5 % 256), 40.0f, 255.0f})
                image.rgba.push_back(v);
    for (int i = 1; i <= 3; ++i)  // lights, at the pixels the host hands over
        std::fill_n(image.Pixel(width * i / 4 + 1, height * i / 4 + 1), 3, 255.0f);
    return image;
}

Image CellCentres(const Image& image) {
    Image half{image.width / 2, image.height / 2, image.depth, {}};
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            const float* p = image.Pixel(2 * x + 1, 2 * y + 1);
            half.rgba.insert(half.rgba.end(), p, p + 4);
        }
    return half;
}

// Between them the runs set every effect parameter and host setting, by popup name and number.
TEST(RenderProgram, MatchesTheHostStandInForEachFormat) {
    const PF_Pixel white = {255, 255, 255, 255};
    const Settings png8{{"--type", "Hollywood star", "--boost", "40", "--offset", "3,2", "--alpha",
                         "original", "--color-filter", "255,200,100"},
                        {9, {100, 100, 40, 50, 70, 23, 1.5, 12}, {255, 255, 200, 100}, 2}, {3, 2},
                        {1, 1}};
    const Settings png16{{"--type", "vector-star", "--source-blend", "50", "--effect-blend", "150",
                          "--star-size", "20", "--cutoff", "50", "--frequency", "3"},
                         {12, {50, 150, 10, 20, 50, 23, 3, 12}, white, 1}, {0, 0}, {1, 1}};
    const Settings exr{{"--type=2", "--boost=25", "--cutoff=40", "--alpha=2", "--angle=45",
                        "--color-shift=-30", "--offset=-2,1", "--pixel-aspect=10/11"},
                       {2, {100, 100, 25, 50, 40, 45, 1.5, -30}, white, 2}, {-2, 1}, {10, 11}};
    const Settings halved{{"--downsample", "1/2"}, {}, {0, 0}, {1, 1}, {1, 2}};
    // 48 × 10^8 is beyond the 32 bits the downsampled size is computed in.
    const Settings halved_in_large_terms{
        {"--downsample", "100000000/200000000"}, {}, {0, 0}, {1, 1}, {1, 2}};
    const Image scene8 = TestScene(48, 32, FileDepth::k8), cells = CellScene(48, 32),
                scene16 = TestScene(48, 32, FileDepth::k16),
                scene_float = TestScene(48, 32, FileDepth::kFloat);
    using standin::PixelDepth;
    // The output names the case; the tolerance is one unit of the rendering depth, in file units.
    const struct { const char* output; const Image& layer; const Settings& settings;
                   std::vector<std::string> depth_args; PixelDepth depth; FileDepth out_depth;
                   float tolerance; } cases[] = {
        {"8-bit.png", scene8, png8, {}, PixelDepth::k8, FileDepth::k8, 1},
        {"16-bit.png", scene16, png16, {}, PixelDepth::k16, FileDepth::k16, 2},
        {"float.exr", scene_float, exr, {}, PixelDepth::kFloat, FileDepth::kFloat, 1e-4f},
        {"float-to-16-bit.png", scene_float, exr, {}, PixelDepth::kFloat, FileDepth::k16, 2},
        {"8-bit-at-depth-16.png", scene8, png8, {"--depth", "16"}, PixelDepth::k16,
         FileDepth::k8, 1},
        {"downsampled-by-half.png", cells, halved, {}, PixelDepth::k8, FileDepth::k8, 1},
        {"downsampled-by-half-in-large-terms.png", cells, halved_in_large_terms, {},
         PixelDepth::k8, FileDepth::k8, 1},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // The layer as the host hands it to the effect.
        const Image frame_image = c.settings.downsample.den == 1 ? c.layer : CellCentres(c.layer);
        const FileKind kind = c.layer.depth == FileDepth::kFloat ? FileKind::kExr : FileKind::kPng;
        const std::string in = dir / "in", frame = dir / "frame", out = dir / c.output;
        WriteImageFile(in, kind, c.layer);
        WriteImageFile(frame, kind, frame_image);
        std::vector<std::string> args = c.settings.args;
        args.insert(args.end(), c.depth_args.begin(), c.depth_args.end());
        args.insert(args.end(), {"--plugin", STARFILTER_EFFECT_MODULE, in, out});
        const ProgramRun run = RunRenderer(args);
        ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
        EXPECT_EQ(run.stderr_text, "");
        const Image written = ReadImage(out);
        EXPECT_EQ(written.depth, c.out_depth);
        const Image expected = RenderedByStandIn(frame, c.depth, c.settings, c.out_depth);
        EXPECT_LE(LargestDifference(written, expected), c.tolerance);
        EXPECT_GT(LargestDifference(written, frame_image), 10 * c.tolerance) << "no stars";
    }
}

TEST(RenderProgram, FramesTheEffectCannotHold) {
    const struct { const char* name; std::int64_t width, height; bool fits; } sizes[] = {
        {"largest square", 11584, 11584, true}, {"empty", 0, 10, false},
        {"past the largest square", 11585, 11585, false},
        {"padding to 16 tips it over", 11583, 11586, false},
        {"wide, buffer just fits", 40000, 4473, true},
        {"wide, buffer too big", 40000, 4474, false}};
    for (const auto& c : sizes) EXPECT_EQ(FrameFitsEffect(c.width, c.height), c.fits) << c.name;
}

TEST(RenderProgram, BadRunsSayOneLineAndWriteNothing) {
    ScratchDir dir;
    WriteImageFile(dir / "good.png", FileKind::kPng, TestScene(48, 32, FileDepth::k8));
    const std::string good = ReadBytes(dir / "good.png"), out = dir / "out.png";
    WriteBytes(dir / "cut.png", good.substr(0, good.size() * 2 / 3));
    WriteBytes(dir / "text.png", "hello\n");
    WriteRawPng(dir / "huge.png", 20000, 20000, PNG_COLOR_TYPE_GRAY, 8,
                std::vector<unsigned char>(40000));  // two rows of the 20000 it claims
    const std::string failing = STARFILTER_FAILING_MODULE;
    const struct { const char* name; std::vector<std::string> args; const char* message;
                   std::string environment = ""; } cases[] = {
        {"missing file", {dir / "none.png"}, "none.png: cannot open"},
        {"not an image", {dir / "text.png"}, "not a PNG or OpenEXR image"},
        {"truncated PNG", {dir / "cut.png"}, "truncated PNG"},
        {"image too large", {dir / "huge.png"}, "20000x20000 frame is too large for the effect"},
        {"unknown option", {"--sparkle", "3", dir / "good.png"}, "--sparkle"},
        {"out-of-range value", {"--angle", "181", dir / "good.png"}, "--angle: 181 is outside"},
        {"unknown star", {"--type", "comet", dir / "good.png"}, "--type: "},
        {"option without value", {dir / "good.png", "--boost"}, "OUTPUT is required"},
        {"one file too many", {dir / "good.png", dir / "good.png"}, "was not expected"},
        {"empty downsampled frame", {"--downsample", "1/100", dir / "good.png"}, "is empty"},
        {"module not loadable", {"--plugin", dir / "text.png", dir / "good.png"}, "text.png"},
        {"error from the effect", {"--plugin", failing, dir / "good.png"},
         "the effect met a bad callback parameter or a missing host suite (error 516) during "
         "smart render: Couldn't load suite."},
        {"effect out of memory", {"--plugin", failing, dir / "good.png"},
         "starfilter-render: not enough memory to render 48 × 32 at 8 bits\n",
         "STARFILTER_FAIL_CODE=4 STARFILTER_FAIL_MESSAGE= "},
        {"effect out of memory in global setup", {"--plugin", failing, "--depth", "16", "--downsample",
         "1/2", dir / "good.png"}, "not enough memory to render 24 × 16 at 16 bits",
         "STARFILTER_FAIL_CODE=4 STARFILTER_FAIL_COMMAND=1 "},
        {"a host callback's code, message on two lines", {"--plugin", failing, dir / "good.png"},
         "passed on a host callback's error (error -7) during smart render: two  lines",
         "STARFILTER_FAIL_CODE=-7 STARFILTER_FAIL_MESSAGE='two\r\nlines' "},
    };
    for (const auto& c : cases)
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? " over an existing output" : ""));
            if (existing) WriteBytes(out, "previous");
            std::vector<std::string> args = c.args;
            args.push_back(out);
            const ProgramRun run = RunRenderer(args, c.environment);
            EXPECT_NE(run.exit_code, 0);
            EXPECT_NE(run.stderr_text.find(c.message), std::string::npos) << run.stderr_text;
            EXPECT_EQ(std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n'), 1)
                << run.stderr_text;
            EXPECT_EQ(std::filesystem::exists(out) ? ReadBytes(out) : "none",
                      existing ? "previous" : "none");
            std::filesystem::remove(out);
        }
    EXPECT_EQ(dir.Entries(), 4) << "a temporary file was left behind";
}

// Headers claim the frames; the files end after a few rows. An interlaced PNG is read whole
// before its rows are handed over, so this one asks 4 TB of the reader and 8 MB of the host.
TEST(RenderProgram, RunningOutOfMemorySaysWhatFor) {
    if (!kMemoryLimitsWork) GTEST_SKIP() << "no address-space limit under the sanitizer";
    ScratchDir dir;
    WriteRawPng(dir / "interlaced.png", 1000000, 1000000, PNG_COLOR_TYPE_GRAY, 8,
                std::vector<unsigned char>(1000000), PNG_INTERLACE_ADAM7);
    WriteRawPng(dir / "largest.png", 11584, 11584, PNG_COLOR_TYPE_GRAY, 8,
                std::vector<unsigned char>(11584 * 4));
    const struct { std::vector<std::string> args; std::string message; } cases[] = {
        {{"--downsample", "1/1000", dir / "interlaced.png"},
         "not enough memory to read " + dir / "interlaced.png"},
        {{"--depth", "32", dir / "largest.png"},
         "not enough memory to render 11584 × 11584 at 32 bits"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(dir / "out.png");
        const ProgramRun run = RunRenderer(args, "ulimit -v 1000000; ");
        EXPECT_NE(run.exit_code, 0);
        EXPECT_EQ(run.stderr_text, "starfilter-render: " + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

// From a limit too small to load the program's libraries to one that renders the frame: every run
// either writes the picture or fails with one line of its own, and none is ended by a signal (the
// option parser allocates before main; FFTW aborts when its own allocations fail).
TEST(RenderProgram, AnyAddressSpaceLimitEndsInOneLineOrAPicture) {
    if (!kMemoryLimitsWork) GTEST_SKIP() << "no address-space limit under the sanitizer";
    ScratchDir dir;
    WriteImageFile(dir / "in.png", FileKind::kPng, TestScene(48, 32, FileDepth::k8));
    WriteBytes(dir / "out.png", "OLD");
    int rendered = 0;
    for (int kb = 9000; kb <= 20000; kb += 40) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        const std::string before = ReadBytes(dir / "out.png");
        const ProgramRun run =
            RunRenderer({dir / "in.png", dir / "out.png"}, "ulimit -v " + std::to_string(kb) + "; ");
        EXPECT_EQ(dir.Entries(), 2) << run.stderr_text;
        if (run.exit_code == 0) {
            ++rendered;
            EXPECT_EQ(ReadImage(dir / "out.png").width, 48);
            continue;
        }
        EXPECT_TRUE(run.exit_code == 1 || run.exit_code == 127) << run.exit_code;
        EXPECT_EQ(std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n'), 1)
            << run.stderr_text;
        EXPECT_EQ(ReadBytes(dir / "out.png"), before);
    }
    EXPECT_GT(rendered, 0);
}

// The frame is 48 × 32; the far edges of the last fitting placements are exactly 2^31 - 1.
TEST(RenderProgram, OffsetsThatThirtyTwoBitsCannotHoldAreRefused) {
    ScratchDir dir;
    WriteImageFile(dir / "in.png", FileKind::kPng, TestScene(48, 32, FileDepth::k8));
    const struct { const char* offset; bool fits; } cases[] = {
        {"2147483599,2147483615", true}, {"-2147483648,-2147483648", true}, {"2147483647,0", false},
        {"0,2147483647", false}, {"2147483600,2147483600", false}, {"2147483600,0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const ProgramRun run = RunRenderer({"--plugin", STARFILTER_EFFECT_MODULE, "--offset",
                                            c.offset, dir / "in.png", dir / "out.png"});
        EXPECT_EQ(run.exit_code == 0, c.fits);
        EXPECT_EQ(run.stderr_text,
                  c.fits ? "" : "starfilter-render: --offset " + std::string(c.offset) +
                                    " places the 48x32 frame beyond 32-bit coordinates\n");
        EXPECT_EQ(std::filesystem::exists(dir / "out.png"), c.fits);
        std::filesystem::remove(dir / "out.png");
    }
}

TEST(MakeSample, HelpUsageAndRefusals) {
    ScratchDir dir;
    // The start of stdout, or of stderr after the program's name.
    const struct { std::vector<std::string> args; int exit_code; const char* output; } cases[] = {
        {{"--help"}, 0, "usage: starfilter-make-sample OUTPUT.png [WIDTH HEIGHT]\n"},
        {{"--sparkle", "x.png"}, 2, "unknown option --sparkle (see --help)\n"},
        {{"x.png", "0x20", "20"}, 2, "'0x20' is not a whole number"},
        {{"x.png", "20", "16"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
        const ProgramRun run =
            RunProgram(STARFILTER_MAKE_SAMPLE_PROGRAM, c.args, "cd '" + dir / "" + "' && ");
        EXPECT_EQ(run.exit_code, c.exit_code);
        const bool error = c.exit_code != 0;
        const std::string expected =
            (error ? "starfilter-make-sample: " : "") + std::string(c.output);
        const std::string& text = error ? run.stderr_text : run.stdout_text;
        EXPECT_EQ(text.substr(0, expected.size()), expected);
        EXPECT_EQ(std::filesystem::exists(dir / "x.png"), c.args.size() == 3 && !error);
        std::filesystem::remove(dir / "x.png");
    }
    EXPECT_EQ(dir.Entries(), 0) << "a picture named after an option";
}

}  // namespace
