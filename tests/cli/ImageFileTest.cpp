#include <gtest/gtest.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <png.h>

#include <Imath/half.h>

#include "host/cli/ImageFile.h"
#include "tests/cli/CliTestSupport.h"

namespace {

struct RawPngCase {
    const char* name;
    int color_type;
    int bit_depth;
    std::vector<unsigned char> samples;  // one pixel
    FileDepth depth;
    std::vector<float> rgba;
};

const RawPngCase kRawPngCases[] = {
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, {77}, FileDepth::k8, {77, 77, 77, 255}},
    {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 9}, FileDepth::k8, {77, 77, 77, 9}},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, FileDepth::k8, {1, 2, 3, 255}},
    {"RGBA 8", PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}, FileDepth::k8, {1, 2, 3, 4}},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34}, FileDepth::k16,
     {0x1234, 0x1234, 0x1234, 65535}},
    {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xFF, 0xFF, 0, 1}, FileDepth::k16,
     {65535, 65535, 65535, 1}},
    {"RGB 16", PNG_COLOR_TYPE_RGB, 16, {0, 1, 0x80, 0, 0xFF, 0xFF}, FileDepth::k16,
     {1, 32768, 65535, 65535}},
};

TEST(PngFile, ReadsEveryLayoutAsRgba) {
    ScratchDir dir;
    for (const RawPngCase& c : kRawPngCases) {
        const std::string path = dir / "raw.png";
        WriteRawPng(path, 1, 1, c.color_type, c.bit_depth, c.samples);
        const Image image = ReadImage(path);
        EXPECT_EQ(image.depth, c.depth) << c.name;
        EXPECT_EQ(image.rgba, c.rgba) << c.name;
        EXPECT_EQ(PeekImage(path).depth, c.depth) << c.name;
    }
}

TEST(ImageFile, RoundTripsThroughEachFormat) {
    struct Case {
        const char* name;
        FileKind kind;
        FileDepth depth;
    } const cases[] = {{"png 8", FileKind::kPng, FileDepth::k8},
                       {"png 16", FileKind::kPng, FileDepth::k16},
                       {"exr float", FileKind::kExr, FileDepth::kFloat}};
    ScratchDir dir;
    for (const Case& c : cases) {
        Image image = TestScene(48, 32, c.depth);
        if (c.depth == FileDepth::kFloat) image.Pixel(5, 7)[1] = 3.75f;  // beyond 1 survives
        const std::string path = dir / (c.kind == FileKind::kPng ? "t.png" : "t.exr");
        WriteImageFile(path, c.kind, image);
        const ImageInfo info = PeekImage(path);
        EXPECT_EQ(info.width, 48) << c.name;
        EXPECT_EQ(info.height, 32) << c.name;
        const Image back = ReadImage(path);
        EXPECT_EQ(back.depth, c.depth) << c.name;
        EXPECT_EQ(back.rgba, image.rgba) << c.name;
    }
}

TEST(ExrFile, HalfRgbReadsAsOpaqueFloat) {
    ScratchDir dir;
    const std::string path = dir / "half.exr";
    const half pixels[2][3] = {{half(0.5f), half(2.0f), half(0.0f)}, {half(1), half(1), half(1)}};
    {
        Imf::Header header(2, 1);
        for (const char* name : {"R", "G", "B"}) header.channels().insert(name, Imf::HALF);
        Imf::OutputFile file(path.c_str(), header);
        Imf::FrameBuffer frame;
        const char* names[3] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c)
            frame.insert(names[c], Imf::Slice(Imf::HALF, (char*)&pixels[0][c], sizeof pixels[0],
                                              sizeof pixels));
        file.setFrameBuffer(frame);
        file.writePixels(1);
    }
    const Image image = ReadImage(path);
    EXPECT_EQ(image.depth, FileDepth::kFloat);
    EXPECT_EQ(image.rgba, (std::vector<float>{0.5f, 2.0f, 0.0f, 1.0f, 1, 1, 1, 1}));
}

TEST(ImageFile, BadInputsNameTheProblem) {
    ScratchDir dir;
    WriteImageFile(dir / "good.png", FileKind::kPng, TestScene(48, 32, FileDepth::k8));
    const std::string good = ReadBytes(dir / "good.png");
    WriteBytes(dir / "truncated.png", good.substr(0, good.size() / 2));
    WriteBytes(dir / "text.png", "just some text, not pixels\n");
    WriteBytes(dir / "empty.exr", "");
    WriteBytes(dir / "cut.exr", std::string("\x76\x2f\x31\x01\x02\x00\x00\x00", 8));

    struct Case {
        const char* name;
        std::string path;
        const char* message;
    } const cases[] = {
        {"missing file", dir / "missing.png", "cannot open"},
        {"text file", dir / "text.png", "not a PNG or OpenEXR image"},
        {"empty file", dir / "empty.exr", "not a PNG or OpenEXR image"},
        {"truncated PNG", dir / "truncated.png", "truncated PNG"},
        {"EXR header cut short", dir / "cut.exr", "cut.exr: "},
    };
    for (const Case& c : cases) {
        try {
            ReadImage(c.path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const ImageError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << c.name << ": " << what;
        }
    }
}

TEST(ImageFile, OutputKindComesFromTheExtension) {
    EXPECT_EQ(OutputKindOf("a/b.PNG"), FileKind::kPng);
    EXPECT_EQ(OutputKindOf("b.exr"), FileKind::kExr);
    EXPECT_THROW(OutputKindOf("b.tif"), ImageError);
    EXPECT_THROW(OutputKindOf("png"), ImageError);
}

TEST(ImageFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    ScratchDir dir;
    const std::string target = dir / "out.png";
    WriteBytes(target, "keep me");
    Image empty;  // a PNG cannot have zero width
    EXPECT_THROW(WriteImageFile(target, FileKind::kPng, empty), ImageError);
    EXPECT_THROW(WriteImageFile(target, FileKind::kExr, empty), ImageError);
    EXPECT_EQ(ReadBytes(target), "keep me");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.png"});
    EXPECT_THROW(WriteImageFile(dir / "no/such/dir.png", FileKind::kPng, TestScene(4, 4, FileDepth::k8)),
                 ImageError);
}

}  // namespace
