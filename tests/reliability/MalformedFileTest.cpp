// The command-line renderer given damaged or unsupported image files: one clear line on stderr, a
// non-zero exit, and no output file (nor any temporary one beside it).
#include <gtest/gtest.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace reliability {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG of one libpng layout; every sample byte is 0x80.
Bytes MakePng(const fs::path& path, int width, int height, int colorType, int bitDepth) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 8, colorType == PNG_COLOR_TYPE_PALETTE ? 0x01 : 0x80);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ReadFile(path);
}

Bytes MakeExr(const fs::path& path, const char* channels) {
    constexpr int w = 6, h = 5;
    std::vector<float> samples(w * h, 0.5f);
    Imf::Header header(w, h);
    Imf::FrameBuffer frame;
    for (const char* c = channels; *c; ++c) {
        const std::string name(1, *c);
        header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        frame.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(samples.data()), sizeof(float), sizeof(float) * w));
    }
    {
        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(frame);
        file.writePixels(h);
    }
    return ReadFile(path);
}

std::uint32_t ReadBigEndian(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

void WriteBigEndian(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 3; i >= 0; --i, v >>= 8) bytes[at + i] = static_cast<char>(v & 0xFF);
}

// The offset of a chunk's length field: chunks follow the 8-byte signature, each as length, type,
// data and CRC.
std::size_t ChunkAt(const Bytes& png, const char* type) {
    for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + ReadBigEndian(png, at))
        if (png.compare(at + 4, 4, type) == 0) return at;
    return Bytes::npos;
}

// Width and height in the header chunk, with its CRC made right again.
Bytes WithHeaderSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    const std::size_t ihdr = ChunkAt(png, "IHDR");
    WriteBigEndian(png, ihdr + 8, width);
    WriteBigEndian(png, ihdr + 12, height);
    const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + ihdr + 4);
    WriteBigEndian(png, ihdr + 21, static_cast<std::uint32_t>(crc32(0, typeAndData, 17)));
    return png;
}

Bytes WithBadCrc(Bytes png, const char* type) {
    const std::size_t chunk = ChunkAt(png, type);
    png[chunk + 8 + ReadBigEndian(png, chunk)] ^= 0x5A;
    return png;
}

// The data window's four ints follow its attribute name, type name and size.
Bytes WithDataWindow(Bytes exr, std::int32_t right, std::int32_t bottom) {
    const std::string attribute("dataWindow\0box2i\0", 17);
    const std::size_t at = exr.find(attribute) + attribute.size() + 4;
    const std::int32_t box[4] = {0, 0, right, bottom};
    exr.replace(at, sizeof box, reinterpret_cast<const char*>(box), sizeof box);
    return exr;
}

struct ProgramRun {
    int exitCode;
    std::vector<std::string> errorLines;
};

ProgramRun RenderProgram(const fs::path& input, const fs::path& output, const fs::path& errors) {
    const std::string command = std::string("'") + STARFILTER_RENDER_PROGRAM + "' '" + input.string() + "' '" +
                                output.string() + "' 2>'" + errors.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    std::istringstream text(ReadFile(errors));
    for (std::string line; std::getline(text, line);) run.errorLines.push_back(line);
    return run;
}

class MalformedFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("starfilter-malformed-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes `bytes` as the input and renders it to both output kinds.
    void ExpectRefused(const char* name, const std::string& extension, const Bytes& bytes) {
        const fs::path input = dir_ / ("input" + extension);
        WriteFile(input, bytes);
        for (const char* outputName : {"frame.png", "frame.exr"}) {
            SCOPED_TRACE(std::string(name) + " to " + outputName);
            const ProgramRun run = RenderProgram(input, dir_ / "out" / outputName, dir_ / "errors.txt");
            EXPECT_EQ(run.exitCode, 1);
            ASSERT_EQ(run.errorLines.size(), 1u);
            EXPECT_EQ(run.errorLines[0].rfind("starfilter-render: ", 0), 0u) << run.errorLines[0];
            EXPECT_EQ(run.errorLines[0].find("unexpected"), std::string::npos) << run.errorLines[0];
            EXPECT_TRUE(fs::is_empty(dir_ / "out")) << "an output was written";
        }
    }

    fs::path dir_;
};

TEST_F(MalformedFile, DamagedAndUnsupportedPngFilesAreRefused) {
    const Bytes good = MakePng(dir_ / "good.png", 6, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    const std::size_t idat = ChunkAt(good, "IDAT");
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"empty file", ""},
        {"signature only", good.substr(0, 8)},
        {"cut inside the header chunk", good.substr(0, 20)},
        {"cut inside the image data", good.substr(0, idat + 12)},
        {"cut before the end chunk", good.substr(0, ChunkAt(good, "IEND"))},
        {"wrong CRC of the header chunk", WithBadCrc(good, "IHDR")},
        {"wrong CRC of the image data", WithBadCrc(good, "IDAT")},
        {"header size 2^31 - 1 square", WithHeaderSize(good, 0x7FFFFFFF, 0x7FFFFFFF)},
        {"header size 100000 square", WithHeaderSize(good, 100000, 100000)},
        {"header width 0", WithHeaderSize(good, 0, 5)},
        {"header height 0", WithHeaderSize(good, 6, 0)},
        {"1-bit grey", MakePng(dir_ / "bits.png", 6, 5, PNG_COLOR_TYPE_GRAY, 1)},
        {"palette", MakePng(dir_ / "palette.png", 6, 5, PNG_COLOR_TYPE_PALETTE, 8)},
    };
    for (const auto& row : rows) ExpectRefused(row.name, ".png", row.bytes);
}

TEST_F(MalformedFile, DamagedAndUnsupportedExrFilesAreRefused) {
    const Bytes good = MakeExr(dir_ / "good.exr", "BGR");
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"magic number only", good.substr(0, 4)},
        {"cut inside the header", good.substr(0, 40)},
        {"cut inside the pixels", good.substr(0, good.size() - 20)},
        {"data window of 2^31 - 1 square", WithDataWindow(good, 0x7FFFFFFE, 0x7FFFFFFE)},
        {"data window of 20000 square", WithDataWindow(good, 19999, 19999)},
        {"data window ending before it starts", WithDataWindow(good, -5, -5)},
        {"no colour channels", MakeExr(dir_ / "grey.exr", "Y")},
    };
    for (const auto& row : rows) ExpectRefused(row.name, ".exr", row.bytes);
}

}  // namespace
}  // namespace reliability
