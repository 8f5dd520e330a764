// The command-line renderer given damaged or unsupported image files: one clear line on stderr, a
// non-zero exit, and no output file (nor any temporary one beside it).
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>

#include "tests/cli/CliTestSupport.h"

namespace reliability {
namespace {

using Bytes = std::string;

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

// Renders `bytes`, written as the input, to both output kinds: the undamaged file renders, any other
// gives one clear line and no output.
void Expect(const char* name, const char* extension, const Bytes& bytes, bool undamaged = false) {
    ScratchDir dir;
    const std::string input = dir / (Bytes("input") + extension);
    WriteBytes(input, bytes);
    for (const char* outputName : {"frame.png", "frame.exr"}) {
        SCOPED_TRACE(Bytes(name) + " to " + outputName);
        const ProgramRun run = RunProgram(STARFILTER_RENDER_PROGRAM, {input, dir / outputName});
        EXPECT_EQ(run.exit_code, undamaged ? 0 : 1);
        EXPECT_EQ(std::filesystem::remove(dir / outputName), undamaged) << "an output written or missing";
        EXPECT_EQ(dir.Entries(), 1) << "a temporary file left";
        if (undamaged) continue;
        const Bytes& errors = run.stderr_text;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("starfilter-render: ", 0), 0u) << errors;
        EXPECT_EQ(errors.find("unexpected"), Bytes::npos) << errors;
    }
}

TEST(MalformedFile, DamagedAndUnsupportedFilesAreRefused) {
    ScratchDir dir;
    const Bytes png = Png();
    WriteBytes(dir / "good.png", png);
    ASSERT_EQ(RunProgram(STARFILTER_RENDER_PROGRAM, {dir / "good.png", dir / "good.exr"}).exit_code, 0);
    const Bytes exr = ReadBytes(dir / "good.exr");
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
}

}  // namespace
}  // namespace reliability
