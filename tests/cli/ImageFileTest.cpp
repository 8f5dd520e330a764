/*
 * Tests the program's image-file layer. Single samples are traced from a file row into a world and
 * back out. PNGs of each colour layout must read as four-channel samples, and OpenEXR files of
 * several compressions and one tiled layout must read back exactly. Rows travel through RowStore
 * buffers, IntoWorld and OutOfWorld, and files are written into a ScratchDir with WriteRawPng or
 * with OpenEXR directly.
 */
#include <gtest/gtest.h>

#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfTiledRgbaFile.h>

#include <algorithm>
#include <limits>

#include "host/cli/ImageFile.h"
#include "host/cli/PixelConversion.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// One sample through the program's conversions: a file row into a world, the world out to a
// file. The expected values are worked from the conversion rules, 16 bpc running to 32768.
TEST(PixelConversion, SamplesIntoAWorldAndOutAgain) {
    using standin::PixelDepth;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FileDepth k8 = FileDepth::k8, k16 = FileDepth::k16, kFloat = FileDepth::kFloat;
    // The sample in the input file's units, inside the world in its units, written in the
    // output file's.
    const struct { const char* name; FileDepth in; PixelDepth world; FileDepth out;
                   // With 16 bpc running to 32768, PNG16 40000 gives 40000 · 32768 / 65535 ≈
                   // 20000.3 → 20000, written back as 20000 · 65535 / 32768 ≈ 39999.4 → 39999, so
                   // not every 16-bit file sample survives the trip.
                   float sample; double inside; float written; } cases[] = {
        {"png16 0", k16, PixelDepth::k16, k16, 0, 0, 0},
        {"png16 1 rounds up", k16, PixelDepth::k16, k16, 1, 1, 2},
        {"png16 2 rounds down", k16, PixelDepth::k16, k16, 2, 1, 2},
        {"png16 3", k16, PixelDepth::k16, k16, 3, 2, 4},
        {"png16 32767", k16, PixelDepth::k16, k16, 32767, 16384, 32768},
        {"png16 40000", k16, PixelDepth::k16, k16, 40000, 20000, 39999},
        {"png16 65534", k16, PixelDepth::k16, k16, 65534, 32767, 65533},
        {"png16 full", k16, PixelDepth::k16, k16, 65535, 32768, 65535},
        {"png16 to 8 bpc", k16, PixelDepth::k8, k16, 32896, 128, 32896},
        {"png16 to float", k16, PixelDepth::kFloat, k16, 32768, 32768 / 65535.0f, 32768},
        {"png8 1 at 16 bpc", k8, PixelDepth::k16, k8, 1, 129, 1},
        {"png8 100 at 16 bpc", k8, PixelDepth::k16, k8, 100, 12850, 100},
        {"png8 128 at 16 bpc", k8, PixelDepth::k16, k8, 128, 16448, 128},
        {"png8 full at 16 bpc", k8, PixelDepth::k16, k8, 255, 32768, 255},
        {"png8 at 8 bpc", k8, PixelDepth::k8, k8, 77, 77, 77},
        {"png8 51 as float", k8, PixelDepth::kFloat, k8, 51, 0.2f, 51},
        {"png8 128 as float", k8, PixelDepth::kFloat, k8, 128, 128 / 255.0f, 128},
        {"16 bpc to float", k8, PixelDepth::k16, kFloat, 128, 16448, 16448 / 32768.0f},
        {"float half to png16", kFloat, PixelDepth::kFloat, k16, 0.5f, 0.5f, 32768},
        {"float 0.2 to png16", kFloat, PixelDepth::kFloat, k16, 0.2f, 0.2f, 13107},
        {"float half to png8", kFloat, PixelDepth::kFloat, k8, 0.5f, 0.5f, 128},
        {"float below 0", kFloat, PixelDepth::kFloat, k16, -0.25f, -0.25f, 0},
        {"float above 1", kFloat, PixelDepth::kFloat, k16, 1.5f, 1.5f, 65535},
        {"float kept in EXR", kFloat, PixelDepth::kFloat, kFloat, 4.0f, 4.0f, 4.0f},
        {"float half at 8 bpc", kFloat, PixelDepth::k8, kFloat, 0.5f, 128, 128 / 255.0f},
        {"float half at 16 bpc", kFloat, PixelDepth::k16, k16, 0.5f, 16384, 32768},
        {"float NaN at 16 bpc", kFloat, PixelDepth::k16, k8, nan, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin::World world(1, 1, c.world);
        RowStore in(c.in, 1), out(c.out, 1);
        // The lambda's argument only supplies the sample type for the file depth; full is 1 for
        // float files and the depth's full scale otherwise.
        WithSampleType(c.in, [&](auto sample) {  // red carries the case; alpha stays full
            using Sample = decltype(sample);
            const auto full = static_cast<Sample>(c.in == kFloat ? 1 : FullScaleOf(c.in));
            const Sample rgba[4] = {static_cast<Sample>(c.sample), 0, 0, full};
            std::copy_n(rgba, 4, in.Row(0).As<Sample>());
        });
        IntoWorld(world, ImageInfo{1, 1, c.in})(0, in.Row(0));
        // Index 1 is red, since world pixels put alpha first.
        EXPECT_EQ(world.GetPixel(0, 0)[1], c.inside);
        // Index 0 of the output row is red again, because file rows run red, green, blue, alpha.
        OutOfWorld(world, c.out)(0, out.Row(0));
        WithSampleType(c.out, [&](auto sample) {
            EXPECT_EQ(static_cast<float>(out.Row(0).As<decltype(sample)>()[0]), c.written);
        });
    }
    // The reverse does hold for every world value: 1 becomes 1.99997 → 2 in the file and 1.00002 →
    // 1 back in the world.
    for (std::uint32_t v = 0; v <= 32768; ++v)  // every 16 bpc value survives a 16-bit file
        ASSERT_EQ(RescaleRounded(RescaleRounded(v, 32768, 65535), 65535, 32768), v) << v;
}

TEST(ImageFile, ReadsEveryLayoutAsRgba) {
    // The samples of one pixel, and what is read of it.
    const struct { const char* name; int color_type, bit_depth;
                   // samples are the packed big-endian bytes of one pixel, so grey+alpha 16 reads
                   // 0x12 0x34 as 4660 and alpha 0x00 0x01 as 1. Layouts without alpha read it as
                   // full scale, and grey is copied to all three colours.
                   std::vector<unsigned char> samples; std::vector<float> rgba; } cases[] = {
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
    // A half-float RGB file without alpha, whose alpha reads back as 1; 0.5, 2.0 and 1 are exact
    // in half.
    const Imf::Rgba half_rgb[2] = {{0.5f, 2.0f, 0.0f}, {1, 1, 1}};
    {
        Imf::RgbaOutputFile file((dir / "half.exr").c_str(), 2, 1, Imf::WRITE_RGB);
        // Strides are in pixels: 1 to the next pixel across, 2 to the next row.
        file.setFrameBuffer(half_rgb, 1, 2);
        file.writePixels(1);
    }
    const Image half = ReadImage(dir / "half.exr");
    EXPECT_EQ(half.depth, FileDepth::kFloat);
    EXPECT_EQ(half.rgba, (std::vector<float>{0.5f, 2.0f, 0.0f, 1.0f, 1, 1, 1, 1}));
}

// Wide enough that a pass holds a few rows, so passes meet chunks of every size; the data window
// starts off the origin, where the chunks start.
TEST(ImageFile, ReadsOpenExrInPassesOfWholeChunks) {
    const int width = 20000, height = 37;
    // From min (2, −3) to max (20001, 33) is exactly 20000 × 37 pixels.
    const Imath::Box2i window({2, -3}, {width + 1, height - 4});
    std::vector<Imf::Rgba> pixels;
    std::vector<float> expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red is the row and green is x mod 64, whole numbers under 64 that half floats hold
            // exactly, so a row read into the wrong place shows.
            pixels.emplace_back(float(y), float(x % 64), 0.25f, 0.5f);
            expected.insert(expected.end(), {float(y), float(x % 64), 0.25f, 0.5f});
        }
    // OpenEXR finds pixel (x, y) at base + x + y · width, so the base is moved back by the
    // window's corner, putting (2, −3) on pixels[0].
    const Imf::Rgba* origin = pixels.data() - window.min.x - window.min.y * width;
    // Uncompressed files hold 1 scan line per chunk, ZIP 16 and PIZ 32, so 37 rows end in a short
    // chunk. The tiled case uses 64 × 5 tiles: 313 across, the last one 32 wide, and 8 down, the
    // last one 2 rows.
    const struct { Imf::Compression compression; int tile_rows; } cases[] = {  // 0: scan lines
        {Imf::NO_COMPRESSION, 0}, {Imf::ZIP_COMPRESSION, 0}, {Imf::PIZ_COMPRESSION, 0},
        {Imf::ZIP_COMPRESSION, 5}};
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.compression) + " " + std::to_string(c.tile_rows));
        Imf::Header header(window, window);
        header.compression() = c.compression;
        if (c.tile_rows) {
            Imf::TiledRgbaOutputFile file((dir / "in.exr").c_str(), header, Imf::WRITE_RGBA, 64,
                                          c.tile_rows, Imf::ONE_LEVEL);
            file.setFrameBuffer(origin, 1, width);
            file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
        } else {
            Imf::RgbaOutputFile file((dir / "in.exr").c_str(), header, Imf::WRITE_RGBA);
            file.setFrameBuffer(origin, 1, width);
            file.writePixels(height);
        }
        // Using == inside EXPECT_TRUE keeps a failure from printing both 2,960,000-float vectors.
        EXPECT_TRUE(ReadImage(dir / "in.exr").rgba == expected);
    }
}

}  // namespace
