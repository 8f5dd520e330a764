// The command-line renderer given damaged or unsupported image files: one clear line on stderr, a
// non-zero exit, and no output file (nor any temporary one beside it).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace reliability {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes BigEndian(std::uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }

// A PNG of a 6 × 5 image whose header claims `width` × `height`; every sample is 0x80 (index 1 of a
// palette). The chunk named `badCrc` gets a wrong CRC.
Bytes Png(std::uint32_t width = 6, std::uint32_t height = 5, char colorType = 6, char bitDepth = 8,
          const char* badCrc = "") {
    Bytes png = "\x89PNG\r\n\x1a\n";
    const auto chunk = [&](const Bytes& typeAndData) {
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), typeAndData.size());
        const bool bad = typeAndData.compare(0, 4, badCrc) == 0;
        png += BigEndian(typeAndData.size() - 4) + typeAndData + BigEndian(bad ? crc ^ 0x5A : crc);
    };
    chunk("IHDR" + BigEndian(width) + BigEndian(height) + Bytes{bitDepth, colorType, 0, 0, 0});
    if (colorType == 3) chunk("PLTE" + Bytes(6, '\xFF'));
    Bytes rows;
    const std::size_t rowBytes = (6 * (colorType == 6 ? 4 : 1) * bitDepth + 7) / 8;
    for (int y = 0; y < 5; ++y) rows += '\0' + Bytes(rowBytes, colorType == 3 ? '\x01' : '\x80');
    uLongf size = compressBound(rows.size());
    Bytes idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
    chunk("IDAT" + idat.substr(0, size));
    chunk("IEND");
    return png;
}

// The data window's four ints follow its attribute name, type name and size.
Bytes WithDataWindow(Bytes exr, std::int32_t right, std::int32_t bottom) {
    const Bytes attribute("dataWindow\0box2i\0", 17);
    const std::int32_t box[4] = {0, 0, right, bottom};
    return exr.replace(exr.find(attribute) + attribute.size() + 4, sizeof box, reinterpret_cast<const char*>(box), 16);
}

// Renames the red channel, the last name of the sorted channel list, to luminance.
Bytes WithoutRed(Bytes exr) { return exr.replace(exr.find(Bytes("R\0", 2), exr.find("chlist")), 1, "Y"); }

const fs::path kDir = fs::temp_directory_path() / ("starfilter-malformed-" + std::to_string(::getpid()));

// Renders `bytes`, written as the input, to `output`: the exit code and what went to stderr.
std::pair<int, Bytes> Render(const Bytes& bytes, const char* extension, const fs::path& output) {
    const fs::path input = kDir / (Bytes("input") + extension), errors = kDir / "errors.txt";
    std::ofstream(input, std::ios::binary) << bytes;
    const Bytes command = Bytes("'") + STARFILTER_RENDER_PROGRAM + "' '" + input.string() + "' '" +
                          output.string() + "' 2>'" + errors.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errors)};
}

// Renders to both output kinds: the undamaged file renders, any other gives one clear line and no
// output.
void Expect(const char* name, const char* extension, const Bytes& bytes, bool undamaged = false) {
    for (const char* outputName : {"frame.png", "frame.exr"}) {
        SCOPED_TRACE(Bytes(name) + " to " + outputName);
        const auto [exitCode, errors] = Render(bytes, extension, kDir / "out" / outputName);
        EXPECT_EQ(exitCode, undamaged ? 0 : 1);
        EXPECT_EQ(fs::remove(kDir / "out" / outputName), undamaged) << "an output written or missing";
        EXPECT_TRUE(fs::is_empty(kDir / "out")) << "a temporary file left";
        if (undamaged) continue;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("starfilter-render: ", 0), 0u) << errors;
        EXPECT_EQ(errors.find("unexpected"), Bytes::npos) << errors;
    }
}

TEST(MalformedFile, DamagedAndUnsupportedFilesAreRefused) {
    fs::create_directories(kDir / "out");
    const Bytes png = Png();
    ASSERT_EQ(Render(png, ".png", kDir / "good.exr").first, 0);
    const Bytes exr = ReadFile(kDir / "good.exr");
    constexpr std::size_t kImageData = 8 + 25;  // after the signature and the header chunk
    const std::tuple<const char*, const char*, Bytes> rows[] = {
        {".png", "empty file", ""},
        {".png", "signature only", png.substr(0, 8)},
        {".png", "cut inside the header chunk", png.substr(0, 20)},
        {".png", "cut inside the image data", png.substr(0, kImageData + 12)},
        {".png", "cut before the end chunk", png.substr(0, png.size() - 12)},
        {".png", "wrong CRC of the header chunk", Png(6, 5, 6, 8, "IHDR")},
        {".png", "wrong CRC of the image data", Png(6, 5, 6, 8, "IDAT")},
        {".png", "header size 2^31 - 1 square", Png(0x7FFFFFFF, 0x7FFFFFFF)},
        {".png", "header size 100000 square", Png(100000, 100000)},
        {".png", "header width 0", Png(0, 5)},
        {".png", "header height 0", Png(6, 0)},
        {".png", "1-bit grey", Png(6, 5, 0, 1)},
        {".png", "palette", Png(6, 5, 3, 8)},
        {".exr", "magic number only", exr.substr(0, 4)},
        {".exr", "cut inside the header", exr.substr(0, 40)},
        {".exr", "cut inside the pixels", exr.substr(0, exr.size() - 20)},
        {".exr", "data window of 2^31 - 1 square", WithDataWindow(exr, 0x7FFFFFFE, 0x7FFFFFFE)},
        {".exr", "data window of 20000 square", WithDataWindow(exr, 19999, 19999)},
        {".exr", "data window ending before it starts", WithDataWindow(exr, -5, -5)},
        {".exr", "no red channel", WithoutRed(exr)},
    };
    Expect("undamaged PNG", ".png", png, true);
    Expect("undamaged OpenEXR", ".exr", exr, true);
    for (const auto& [extension, name, bytes] : rows) Expect(name, extension, bytes);
    fs::remove_all(kDir);
}

}  // namespace
}  // namespace reliability
