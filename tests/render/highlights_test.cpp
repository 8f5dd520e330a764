#include "effect/render/Highlights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/render/RenderTestSupport.h"

namespace {

constexpr int kW = 16, kH = 16;
constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32, k16 = PF_PixelFormat_ARGB64, kF = PF_PixelFormat_ARGB128;

std::vector<float> Extract(PF_LayerDef* source, PF_PixelFormat format, int c) {
    std::vector<float> plane(kW * kH, 0.0f);
    g_TotalWidth = kW;
    ExtractHighlights(source, format, c, plane.data(), kH);
    return plane;
}

// Channel c's plane value for a single pixel of red, green, blue in `format`.
float OnePixel(PF_PixelFormat format, float r, float g, float b, int c) {
    if (format == k8) {
        TestWorld<PF_Pixel8> p8(1, 1);
        p8.at(0, 0) = PF_Pixel8{0, A_u_char(r), A_u_char(g), A_u_char(b)};
        return Extract(p8.world(), format, c)[0];
    }
    if (format == k16) {
        TestWorld<PF_Pixel16> p16(1, 1);
        p16.at(0, 0) = PF_Pixel16{0, A_u_short(r), A_u_short(g), A_u_short(b)};
        return Extract(p16.world(), format, c)[0];
    }
    TestWorld<PF_PixelFloat> pF(1, 1);
    pF.at(0, 0) = PF_PixelFloat{0, r, g, b};
    return Extract(pF.world(), format, c)[0];
}

constexpr float Sq(float n) { return n * n; }

struct HighlightCase {
    const char* name;
    PF_PixelFormat format;
    float boost, cutoff;
    float r, g, b;
    float expected[3];  // the red, green and blue planes
};

class HighlightValues : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightValues, BitExactPerChannel) {
    const HighlightCase& k = GetParam();
    ResetRenderSettings();
    g_Boost = k.boost;
    g_Cutoff = k.cutoff;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(OnePixel(k.format, k.r, k.g, k.b, c), k.expected[c]) << "channel " << c;
}

// Cutoff 0 opens the gate fully (d / L = 1), so those rows show the boosted terms themselves.
INSTANTIATE_TEST_SUITE_P(
    Formats, HighlightValues,
    ::testing::Values(
        HighlightCase{"white8", k8, 0.1f, 0.7f, 255, 255, 255, {0.63833183f, 0.63833183f, 0.63833183f}},
        HighlightCase{"nearWhite8", k8, 0.1f, 0.7f, 254, 254, 254, {0.29217294f, 0.29217294f, 0.29217294f}},
        HighlightCase{"belowCutoff8", k8, 0.1f, 0.7f, 255, 128, 0, {0, 0, 0}},
        HighlightCase{"blackWithoutCutoff8", k8, 0.1f, 0.0f, 0, 0, 0, {0, 0, 0}},
        HighlightCase{"hostFull16", k16, 0.1f, 0.7f, 32768, 32768, 32768, {0.63699621f, 0.63699621f, 0.63699621f}},
        HighlightCase{"full16", k16, 0.1f, 0.7f, 32767, 32767, 32767, {0.63692570f, 0.63692570f, 0.63692570f}},
        HighlightCase{"nearFull16", k16, 0.1f, 0.7f, 32766, 32766, 32766, {0.29993969f, 0.29993969f, 0.29993969f}},
        HighlightCase{"white32", kF, 0.1f, 0.7f, 1, 1, 1, {0.34705961f, 0.34705961f, 0.34705961f}},
        HighlightCase{"nearWhite32", kF, 0.1f, 0.7f, 0.999f, 0.999f, 0.999f, {0.29900074f, 0.29900074f, 0.29900074f}},
        HighlightCase{"overWhite32", kF, 0.1f, 0.7f, 2, 2, 2, {1.3000003f, 1.3000003f, 1.3000003f}},
        HighlightCase{"bonus40OnAllChannels8", k8, 0.1f, 0, 255, 0, 10, {Sq(295 / 255.0f), Sq(40 / 255.0f), Sq(50 / 255.0f)}},
        HighlightCase{"bonus400AtFullBoost8", k8, 1.0f, 0, 0, 255, 0, {Sq(400 / 255.0f), Sq(655 / 255.0f), Sq(400 / 255.0f)}},
        HighlightCase{"noBonusBelow255", k8, 1.0f, 0, 254, 0, 0, {Sq(254 / 255.0f), 0, 0}},
        HighlightCase{"bonus5120OnAllChannels16", k16, 0.1f, 0, 0, 0, 32767,
                      {Sq(5120 / 32767.0f), Sq(5120 / 32767.0f), Sq(37887 / 32767.0f)}},
        HighlightCase{"bonus51200AtFullBoost16", k16, 1.0f, 0, 32768, 0, 0,
                      {Sq(83968 / 32767.0f), Sq(51200 / 32767.0f), Sq(51200 / 32767.0f)}},
        HighlightCase{"noBonusAt32766", k16, 1.0f, 0, 32766, 0, 0, {Sq(32766 / 32767.0f), 0, 0}},
        HighlightCase{"hostFullScalesAbove1", k16, 0.0f, 0, 32768, 0, 0, {Sq(32768 / 32767.0f), 0, 0}},
        HighlightCase{"boostOnWrittenChannelOnly32", kF, 1.0f, 0, 1, 0.5f, 0, {1 + 1.5686275f, 0.5f + 1.5686275f, 1.5686275f}},
        HighlightCase{"justBelowOneNoBoost32", kF, 1.0f, 0, 0.99999994f, 0, 0, {0.99999994f, 0, 0}},
        HighlightCase{"justAboveOneNoBoost32", kF, 1.0f, 0, 1.0000001f, 0, 0, {1.0000001f, 0, 0}},
        // (1, 0.2, 0.2) has L = 0.448: the float boost must not lift it past the cutoff, while
        // the 8 bpc bonus raises the luminance of (255, 51, 51) and lets it pass.
        HighlightCase{"floatBoostKeepsTheGate", kF, 1.0f, 0.7f, 1, 0.2f, 0.2f, {0, 0, 0}},
        HighlightCase{"bonusOpensTheGate8", k8, 1.0f, 0.7f, 255, 51, 51, {5.48910189f, 2.60238624f, 2.60238624f}}),
    [](const ::testing::TestParamInfo<HighlightCase>& info) { return std::string(info.param.name); });

TEST(Highlights, FloatNaNPassesThroughAndUnknownInputsWriteNothing) {
    ResetRenderSettings();
    EXPECT_TRUE(std::isnan(OnePixel(kF, NAN, 0.5f, 0.5f, 1)));
    TestWorld<PF_Pixel8> src(4, 4);
    src.Fill(PF_Pixel8{255, 255, 255, 255});
    for (const auto& plane : {Extract(src.world(), PF_PixelFormat_INVALID, 0), Extract(src.world(), k8, 3),
                              Extract(src.world(), k8, -1), Extract(nullptr, k8, 0)})
        for (float v : plane) ASSERT_EQ(v, 0.0f);
}

// With boost and cutoff 0 the plane holds the float source's red values, each naming its pixel.
struct PlacementCase {
    const char* name;
    int srcW, srcH, xOffset, yOffset, padPixels;
    bool bottomUp;
};

class HighlightPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(HighlightPlacement, EachSourcePixelLandsAtItsOffsetOrIsLeftOut) {
    const PlacementCase& k = GetParam();
    ResetRenderSettings();
    g_Boost = g_Cutoff = 0.0f;
    g_XOffset = k.xOffset;
    g_YOffset = k.yOffset;
    TestWorld<PF_PixelFloat> src(k.srcW, k.srcH, k.padPixels, k.bottomUp);
    for (int y = 0; y < k.srcH; ++y)
        for (int x = 0; x < k.srcW; ++x) src.at(x, y) = PF_PixelFloat{0, float(1 + x + 100 * y), 0, 0};
    const std::vector<float> plane = Extract(src.world(), kF, 0);
    for (int py = 0; py < kH; ++py)
        for (int px = 0; px < kW; ++px) {
            const long long sx = px - (long long)k.xOffset, sy = py - (long long)k.yOffset;
            const bool covered = sx >= 0 && sx < k.srcW && sy >= 0 && sy < k.srcH;
            ASSERT_EQ(plane[py * kW + px], covered ? float(1 + sx + 100 * sy) : 0.0f) << "(" << px << ", " << py << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Regions, HighlightPlacement,
    ::testing::Values(PlacementCase{"offset5x3", 4, 4, 5, 3, 0, false}, PlacementCase{"paddedRows", 4, 4, 5, 3, 3, false},
                      PlacementCase{"negativeRowbytes", 4, 3, 2, 1, 0, true},
                      PlacementCase{"widerThanPlane", 20, 2, 5, 0, 0, false},
                      PlacementCase{"tallerThanPlane", 2, 20, 0, 9, 0, false},
                      PlacementCase{"offsetAtWidth", 4, 4, kW, 0, 0, false},
                      PlacementCase{"offsetAtHeight", 4, 4, 0, kH, 0, false},
                      PlacementCase{"hugeOffsets", 4, 4, 2147483647, 2147483647, 0, false},
                      PlacementCase{"negativeX", 6, 3, -4, 2, 0, false}, PlacementCase{"negativeY", 3, 6, 1, -5, 0, false},
                      PlacementCase{"negativeBothLargeSource", 20, 20, -3, -2, 0, false},
                      PlacementCase{"farNegative", 4, 4, -4, -2147483647 - 1, 0, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
