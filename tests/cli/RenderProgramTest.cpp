#include <gtest/gtest.h>
#include <dlfcn.h>
#include <zlib.h>

#include <cstring>

#include "host/HostStandIn.h"
#include "host/cli/ImageFile.h"
#include "host/cli/PixelConversion.h"
#include "host/cli/RenderJob.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// The module keeps its last DFT specification in a static; unloading it between tests would
// strand that memory, so this program holds the module for its whole life, as a host does.
void* const kModuleHeld = dlopen(STARFILTER_EFFECT_MODULE, RTLD_NOW);

// What the host stand-in library renders for a layer, converted as the program converts files.
struct Settings {
    int type = 2;
    double boost = 10, cutoff = 70, effect_blend = 100, angle = 23, color_shift = 12;
    PF_Pixel color_filter = {255, 255, 255, 255};
    int alpha = 1;
    A_long offset_x = 0, offset_y = 0;
};

Image RenderedByStandIn(const Image& layer, WorldDepth depth, const Settings& s,
                        FileDepth out_depth) {
    EXPECT_NE(kModuleHeld, nullptr) << dlerror();
    standin::EffectModule module;
    EXPECT_TRUE(module.Load(STARFILTER_EFFECT_MODULE)) << module.error();
    standin::LayerSettings settings;
    settings.width = layer.width;
    settings.height = layer.height;
    settings.depth = depth == WorldDepth::k8    ? standin::PixelDepth::k8
                     : depth == WorldDepth::k16 ? standin::PixelDepth::k16
                                                : standin::PixelDepth::kFloat;
    standin::HostStandIn host(module.entry(), settings);
    const std::uint32_t in_scale = FullScaleOf(layer.depth), world = FullScaleOf(depth);
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x) {
            const float* p = layer.Pixel(x, y);
            auto w = [&](float v) { return double(ConvertSample(v, in_scale, world)); };
            host.input().SetPixel(x, y, {w(p[3]), w(p[0]), w(p[1]), w(p[2])});
        }
    EXPECT_EQ(host.GlobalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.ParamsSetup(), PF_Err_NONE);
    host.SetPopup(1, s.type);
    host.SetFloat(3, s.effect_blend);
    host.SetFloat(4, s.boost);
    host.SetFloat(6, s.cutoff);
    host.SetFloat(7, s.angle);
    host.SetFloat(9, s.color_shift);
    host.SetColor(10, s.color_filter);
    host.SetPopup(11, s.alpha);
    host.SetInputOffset(s.offset_x, s.offset_y);
    EXPECT_EQ(host.RenderFrame(), PF_Err_NONE);

    Image out;
    out.width = host.output().width();
    out.height = host.output().height();
    out.depth = out_depth;
    const std::uint32_t out_scale = FullScaleOf(out_depth);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const auto argb = host.output().GetPixel(x, y);
            for (int c : {1, 2, 3, 0})
                out.rgba.push_back(ConvertSample(static_cast<float>(argb[c]), world, out_scale));
        }
    return out;
}

struct ProgramCase {
    const char* name;
    FileDepth in_depth;
    const char* in_name;
    const char* out_name;
    WorldDepth depth;
    FileDepth out_depth;
    std::vector<std::string> args;
    Settings settings;
    float tolerance;  // one unit of the rendering depth, in file units
};

Settings Make(int type, double boost, double cutoff, int alpha, A_long ox, A_long oy) {
    Settings s;
    s.type = type, s.boost = boost, s.cutoff = cutoff, s.alpha = alpha;
    s.offset_x = ox, s.offset_y = oy;
    return s;
}

TEST(RenderProgram, MatchesTheHostStandInForEachFormat) {
    Settings png16 = Make(12, 10, 50, 1, 0, 0);
    png16.effect_blend = 150;
    Settings exr = Make(2, 25, 40, 2, -2, 1);
    exr.angle = 45;
    exr.color_shift = -30;
    Settings png8 = Make(9, 40, 70, 2, 3, 2);
    png8.color_filter = {255, 255, 200, 100};

    const ProgramCase cases[] = {
        {"8-bit PNG", FileDepth::k8, "in8.png", "out8.png", WorldDepth::k8, FileDepth::k8,
         {"--type", "Hollywood star", "--boost", "40", "--offset", "3,2", "--alpha", "original",
          "--color-filter", "255,200,100"},
         png8, 1},
        {"16-bit PNG", FileDepth::k16, "in16.png", "out16.png", WorldDepth::k16, FileDepth::k16,
         {"--type", "vector-star", "--cutoff", "50", "--effect-blend", "150"},
         png16, 2},
        {"float EXR", FileDepth::kFloat, "in.exr", "out.exr", WorldDepth::k32, FileDepth::kFloat,
         {"--type=2", "--boost=25", "--cutoff=40", "--alpha=2", "--offset=-2,1", "--angle=45",
          "--color-shift=-30"},
         exr, 1e-4f},
        {"float EXR to PNG", FileDepth::kFloat, "in.exr", "exr16.png", WorldDepth::k32,
         FileDepth::k16, {"--type=2", "--boost=25", "--cutoff=40", "--alpha=2", "--offset=-2,1",
          "--angle=45", "--color-shift=-30"},
         exr, 2},
        {"8-bit PNG at depth 16", FileDepth::k8, "in8.png", "deep.png", WorldDepth::k16,
         FileDepth::k8, {"--depth", "16", "--type", "9", "--boost", "40", "--offset", "3,2",
          "--alpha", "original", "--color-filter", "255,200,100"},
         png8, 1},
    };
    ScratchDir dir;
    for (const ProgramCase& c : cases) {
        const Image layer = TestScene(48, 32, c.in_depth);
        const std::string in = dir / c.in_name, out = dir / c.out_name;
        WriteImageFile(in, c.in_depth == FileDepth::kFloat ? FileKind::kExr : FileKind::kPng,
                       layer);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--plugin", STARFILTER_EFFECT_MODULE, in, out});
        const ProgramRun run = RunRenderer(args);
        ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.stderr_text;
        EXPECT_EQ(run.stderr_text, "") << c.name;

        const Image written = ReadImage(out);
        const Image expected = RenderedByStandIn(layer, c.depth, c.settings, c.out_depth);
        EXPECT_EQ(written.depth, c.out_depth) << c.name;
        EXPECT_EQ(written.width, 48) << c.name;
        EXPECT_EQ(written.height, 32) << c.name;
        EXPECT_LE(LargestDifference(written, expected), c.tolerance) << c.name;
        EXPECT_GT(LargestDifference(written, layer), 10 * c.tolerance)
            << c.name << ": the effect changed nothing";
    }
}

TEST(RenderProgram, PopupNamesAndNumbersChooseTheSameStar) {
    ScratchDir dir;
    WriteImageFile(dir / "in.png", FileKind::kPng, TestScene(48, 32, FileDepth::k8));
    const struct {
        const char* by_number;
        const char* by_name;
    } cases[] = {{"1", "Streak"}, {"9", "hollywood-star"}, {"10", "Hyper star"},
                 {"12", "VECTOR STAR"}};
    Image previous;
    for (const auto& c : cases) {
        ASSERT_EQ(RunRenderer({"--type", c.by_number, dir / "in.png", dir / "a.png"}).exit_code, 0);
        ASSERT_EQ(RunRenderer({"--type", c.by_name, dir / "in.png", dir / "b.png"}).exit_code, 0);
        const Image a = ReadImage(dir / "a.png");
        EXPECT_LE(LargestDifference(a, ReadImage(dir / "b.png")), 1) << c.by_name;
        if (!previous.rgba.empty()) {
            EXPECT_GT(LargestDifference(a, previous), 10) << c.by_name << " draws like the last";
        }
        previous = a;
    }
    ASSERT_EQ(RunRenderer({"--alpha", "opaque", dir / "in.png", dir / "a.png"}).exit_code, 0);
    ASSERT_EQ(RunRenderer({"--alpha", "1", dir / "in.png", dir / "b.png"}).exit_code, 0);
    EXPECT_LE(LargestDifference(ReadImage(dir / "a.png"), ReadImage(dir / "b.png")), 1);
}

TEST(RenderProgram, DownsamplingHandsOverTheSmallerLayer) {
    ScratchDir dir;
    WriteImageFile(dir / "in.png", FileKind::kPng, TestScene(48, 32, FileDepth::k8));
    ASSERT_EQ(RunRenderer({"--downsample", "1/2", dir / "in.png", dir / "half.png"}).exit_code, 0);
    const ImageInfo info = PeekImage(dir / "half.png");
    EXPECT_EQ(info.width, 24);
    EXPECT_EQ(info.height, 16);

    Image image;
    image.width = 4;
    image.height = 2;
    image.rgba.resize(32);
    for (int x = 0; x < 4; ++x) image.Pixel(x, 1)[0] = static_cast<float>(x + 1);
    const Image half = Downsample(image, 2, 1);
    EXPECT_EQ(half.Pixel(0, 0)[0], 2.0f);  // the pixel under (0.5, 0.5) of the half frame
    EXPECT_EQ(half.Pixel(1, 0)[0], 4.0f);
}

// A PNG whose header claims 20000 × 20000 pixels, followed by a scrap of image data.
std::string HugePngHeader() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const std::string& data) {
        const std::uint32_t length = static_cast<std::uint32_t>(data.size());
        for (int shift : {24, 16, 8, 0}) png += static_cast<char>(length >> shift);
        const std::string body = std::string(type, 4) + data;
        png += body;
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                               static_cast<uInt>(body.size()));
        for (int shift : {24, 16, 8, 0}) png += static_cast<char>(crc >> shift);
    };
    const std::string ihdr("\x00\x00\x4e\x20\x00\x00\x4e\x20\x08\x00\x00\x00\x00", 13);
    chunk("IHDR", ihdr);
    chunk("IDAT", std::string("\x78\x9c", 2));
    return png;
}

TEST(RenderProgram, BadRunsSayOneLineAndWriteNothing) {
    ScratchDir dir;
    WriteImageFile(dir / "good.png", FileKind::kPng, TestScene(48, 32, FileDepth::k8));
    const std::string good = ReadBytes(dir / "good.png");
    WriteBytes(dir / "cut.png", good.substr(0, good.size() * 2 / 3));
    WriteBytes(dir / "text.png", "hello\n");
    WriteBytes(dir / "huge.png", HugePngHeader());

    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"missing file", {dir / "none.png"}, "none.png: cannot open"},
        {"not an image", {dir / "text.png"}, "not a PNG or OpenEXR image"},
        {"truncated PNG", {dir / "cut.png"}, "truncated PNG"},
        {"image too large", {dir / "huge.png"}, "20000x20000 frame is too large for the effect"},
        {"unknown option", {"--sparkle", "3", dir / "good.png"}, "--sparkle"},
        {"out-of-range value", {"--angle", "181", dir / "good.png"}, "--angle: 181 is outside"},
        {"unknown star", {"--type", "comet", dir / "good.png"}, "unknown star type"},
        {"empty downsampled frame", {"--downsample", "1/100", dir / "good.png"}, "is empty"},
        {"module not loadable", {"--plugin", dir / "text.png", dir / "good.png"}, "text.png"},
        {"error from the effect",
         {"--plugin", STARFILTER_FAILING_MODULE, dir / "good.png"},
         "error 516 from smart render: Couldn't load suite."},
    };
    for (const auto& c : cases) {
        for (bool existing : {false, true}) {
            const std::string out = dir / "out.png";
            if (existing) WriteBytes(out, "previous");
            std::vector<std::string> args = c.args;
            args.push_back(out);
            const ProgramRun run = RunRenderer(args);
            EXPECT_NE(run.exit_code, 0) << c.name;
            EXPECT_NE(run.stderr_text.find(c.message), std::string::npos)
                << c.name << ": " << run.stderr_text;
            EXPECT_EQ(std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n'), 1)
                << c.name << ": " << run.stderr_text;
            if (existing)
                EXPECT_EQ(ReadBytes(out), "previous") << c.name;
            else
                EXPECT_FALSE(Exists(out)) << c.name;
            std::remove(out.c_str());
        }
    }
    EXPECT_EQ(dir.Entries().size(), 4u) << "a temporary file was left behind";
}

}  // namespace
