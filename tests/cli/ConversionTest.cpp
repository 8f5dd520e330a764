/*
 * Checks the host's sample conversions against worked values: single samples between file scales
 * and the world's 16 bpc scale, which runs to 32768; a round trip of every 16 bpc value through a
 * 16-bit file; and the alpha-first order of world pixels at each depth, in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/cli/PixelConversion.h"

namespace {

struct SampleCase {
    const char* name;
    float value;
    std::uint32_t from, to;  // full scales; 0 is float
    float expected;
};

// World 16 bpc full scale is 32768, not 65535: PNG 1 becomes 1 · 32768 / 65535 ≈ 0.50002 and
// rounds to 1, while 65534 gives 32767.49999 and rounds to 32767.
const std::uint32_t kPng8 = 255, kPng16 = 65535, kWorld16 = 32768, kFloat = 0;

// Other worked rows: PNG8 1 is 32768 / 255 ≈ 128.5 → 129, and PNG16 771 is 771 · 255 / 65535 = 3
// exactly, since 65535 = 255 · 257.
const SampleCase kSampleCases[] = {
    {"png16 0 to world", 0, kPng16, kWorld16, 0},
    {"png16 1 rounds up", 1, kPng16, kWorld16, 1},
    {"png16 2 rounds down", 2, kPng16, kWorld16, 1},
    {"png16 half scale", 32767, kPng16, kWorld16, 16384},
    {"png16 one below full", 65534, kPng16, kWorld16, 32767},
    {"png16 full is 32768", 65535, kPng16, kWorld16, 32768},
    {"world16 full is 65535", 32768, kWorld16, kPng16, 65535},
    {"world16 effect white 32767", 32767, kWorld16, kPng16, 65533},
    {"world16 exact half rounds up", 16384, kWorld16, kPng16, 32768},
    {"world16 1", 1, kWorld16, kPng16, 2},
    {"world16 0", 0, kWorld16, kPng16, 0},
    {"png8 full is 32768", 255, kPng8, kWorld16, 32768},
    {"png8 1 to world16", 1, kPng8, kWorld16, 129},
    {"png8 128 to world16", 128, kPng8, kWorld16, 16448},
    {"png8 stays at 8 bpc", 200, kPng8, kPng8, 200},
    {"png8 full to float", 255, kPng8, kFloat, 1.0f},
    {"png8 128 to float", 128, kPng8, kFloat, 128 / 255.0f},
    {"png16 full to float", 65535, kPng16, kFloat, 1.0f},
    {"world16 full to png8", 32768, kWorld16, kPng8, 255},
    {"world16 128 to png8", 128, kWorld16, kPng8, 1},
    {"png16 771 to 8 bpc", 771, kPng16, kPng8, 3},
    {"world16 full to float", 32768, kWorld16, kFloat, 1.0f},
    {"float passes unchanged", 2.5f, kFloat, kFloat, 2.5f},
    {"float half to png8 rounds up", 0.5f, kFloat, kPng8, 128},
    {"float below 0 clamps", -0.25f, kFloat, kPng8, 0},
    {"float above 1 clamps", 1.5f, kFloat, kPng16, 65535},
    {"float 1 to world16", 1.0f, kFloat, kWorld16, 32768},
    {"float NaN is 0", std::numeric_limits<float>::quiet_NaN(), kFloat, kPng16, 0},
    {"float infinity is full", std::numeric_limits<float>::infinity(), kFloat, kPng8, 255},
};

TEST(PixelConversion, SamplesAtTheirEdges) {
    for (const SampleCase& c : kSampleCases)
        EXPECT_EQ(ConvertSample(c.value, c.from, c.to), c.expected) << c.name;
}

// 16 bpc written to a 16-bit PNG and read back is the same world value, for every value.
TEST(PixelConversion, World16SurvivesA16BitFile) {
    // All 32769 values, ASSERT stopping at the first failure: 1 becomes 65535 / 32768 ≈ 1.99997 →
    // 2 in the file, and 2 comes back as 1.00002 → 1.
    for (std::uint32_t v = 0; v <= kWorld16; ++v)
        ASSERT_EQ(RescaleRounded(RescaleRounded(v, kWorld16, kPng16), kPng16, kWorld16), v) << v;
}

TEST(PixelConversion, WorldLayoutIsAlphaRedGreenBlue) {
    Image image;
    image.width = 2;
    image.height = 1;
    image.depth = FileDepth::k8;
    // Two pixels given in red, green, blue, alpha order; the second, (255, 0, 128, 255), at 16 bpc
    // becomes alpha 32768, red 32768, green 0 and blue 128 · 32768 / 255 = 16448.25 → 16448.
    image.rgba = {10, 20, 30, 40, 255, 0, 128, 255};

    const WorldImage w8 = ToWorld(image, WorldDepth::k8);
    const PF_Pixel8* p8 = w8.Row<PF_Pixel8>(0);
    // Two pixels of four bytes each, with no row padding.
    EXPECT_EQ(w8.RowBytes(), 8);
    EXPECT_EQ((std::array<int, 4>{p8[0].alpha, p8[0].red, p8[0].green, p8[0].blue}),
              (std::array<int, 4>{40, 10, 20, 30}));

    const WorldImage w16 = ToWorld(image, WorldDepth::k16);
    const PF_Pixel16* p16 = w16.Row<PF_Pixel16>(0);
    EXPECT_EQ((std::array<int, 4>{p16[1].alpha, p16[1].red, p16[1].green, p16[1].blue}),
              (std::array<int, 4>{32768, 32768, 0, 16448}));

    const WorldImage wf = ToWorld(image, WorldDepth::k32);
    const PF_PixelFloat* pf = wf.Row<PF_PixelFloat>(0);
    EXPECT_EQ(pf[0].alpha, 40 / 255.0f);
    EXPECT_EQ(pf[1].red, 1.0f);
}

TEST(PixelConversion, WorldBackToEachFileDepth) {
    WorldImage world(1, 1, WorldDepth::k16);
    *world.Row<PF_Pixel16>(0) = PF_Pixel16{32767, 32768, 16384, 0};
    const Image png16 = FromWorld(world, FileDepth::k16);
    EXPECT_EQ(png16.rgba, (std::vector<float>{65535, 32768, 0, 65533}));
    const Image png8 = FromWorld(world, FileDepth::k8);
    EXPECT_EQ(png8.rgba, (std::vector<float>{255, 128, 0, 255}));
    const Image exr = FromWorld(world, FileDepth::kFloat);
    EXPECT_EQ(exr.rgba, (std::vector<float>{1.0f, 0.5f, 0.0f, 32767 / 32768.0f}));
}

}  // namespace
