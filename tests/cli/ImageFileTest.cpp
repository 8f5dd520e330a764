#include <gtest/gtest.h>

#include <OpenEXR/ImfRgbaFile.h>

#include <limits>

#include "host/cli/ImageFile.h"
#include "host/cli/PixelConversion.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// Full scales by their value; 0 is float.
const std::uint32_t k255 = 255, k65535 = 65535, k32768 = 32768, kFloat = 0;

TEST(PixelConversion, SamplesAtTheirEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float value;
        std::uint32_t from, to;
        float expected;
    } cases[] = {
        {"png16 0", 0, k65535, k32768, 0},            {"png16 1 up", 1, k65535, k32768, 1},
        {"png16 2 down", 2, k65535, k32768, 1},       {"png16 half", 32767, k65535, k32768, 16384},
        {"png16 full", 65535, k65535, k32768, 32768}, {"16 bpc full", 32768, k32768, k65535, 65535},
        {"32767", 32767, k32768, k65535, 65533},      {"16384 up", 16384, k32768, k65535, 32768},
        {"png8 full", 255, k255, k32768, 32768},      {"png8 1", 1, k255, k32768, 129},
        {"png8 128", 128, k255, k32768, 16448},       {"as float", 128, k255, kFloat, 128 / 255.f},
        {"16 bpc to png8", 32768, k32768, k255, 255}, {"128 to png8", 128, k32768, k255, 1},
        {"float half", 0.5f, kFloat, k255, 128},      {"float below 0", -0.25f, kFloat, k255, 0},
        {"above 1", 1.5f, kFloat, k65535, 65535},     {"float 1", 1, kFloat, k32768, 32768},
        {"NaN is 0", nan, kFloat, k65535, 0},         {"infinity", infinity, kFloat, k255, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertSample(c.value, c.from, c.to), c.expected) << c.name;
    for (std::uint32_t v = 0; v <= k32768; ++v)  // every 16 bpc value survives a 16-bit file
        ASSERT_EQ(RescaleRounded(RescaleRounded(v, k32768, k65535), k65535, k32768), v) << v;
}

TEST(ImageFile, ReadsEveryLayoutAsRgba) {
    const struct {
        const char* name;
        int color_type, bit_depth;
        std::vector<unsigned char> samples;  // one pixel
        std::vector<float> rgba;
    } cases[] = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, {77}, {77, 77, 77, 255}},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {1, 2, 3, 255}},
        {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x12, 0x34, 0, 1}, {4660, 4660, 4660, 1}},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, {0, 1, 0x80, 0, 0xFF, 0xFF}, {1, 32768, 65535, 65535}},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        WriteRawPng(dir / "raw.png", 1, 1, c.color_type, c.bit_depth, c.samples);
        const Image image = ReadImage(dir / "raw.png");
        EXPECT_EQ(image.depth, c.bit_depth == 8 ? FileDepth::k8 : FileDepth::k16) << c.name;
        EXPECT_EQ(image.rgba, c.rgba) << c.name;
    }
    const Imf::Rgba half_rgb[2] = {{0.5f, 2.0f, 0.0f}, {1, 1, 1}};
    {
        Imf::RgbaOutputFile file((dir / "half.exr").c_str(), 2, 1, Imf::WRITE_RGB);
        file.setFrameBuffer(half_rgb, 1, 2);
        file.writePixels(1);
    }
    const Image half = ReadImage(dir / "half.exr");
    EXPECT_EQ(half.depth, FileDepth::kFloat);
    EXPECT_EQ(half.rgba, (std::vector<float>{0.5f, 2.0f, 0.0f, 1.0f, 1, 1, 1, 1}));
}

TEST(ImageFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    ScratchDir dir;
    const std::string target = dir / "out.png";
    WriteBytes(target, "keep me");
    for (FileKind kind : {FileKind::kPng, FileKind::kExr})  // no file format holds zero pixels
        EXPECT_THROW(WriteImageFile(target, kind, Image{}), ImageError);
    EXPECT_EQ(ReadBytes(target), "keep me");
    EXPECT_EQ(dir.Entries(), 1);
}

}  // namespace
