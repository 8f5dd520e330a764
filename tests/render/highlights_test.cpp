/*
 * Tests ExtractHighlights, which fills one colour channel's float plane of kW × kH from a source
 * world placed at g_XOffset, g_YOffset, lifting values by g_Boost and gating them by g_Cutoff.
 * Extract sets the plane width and hands over a zero-filled plane. OnePixel builds a 1 × 1 world
 * in the pixel type the format selects and reads the plane's first element. The first test
 * compares single pixels bit for bit; the second traces where each source pixel lands.
 */
#include "effect/render/Highlights.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/render/RenderTestSupport.h"

namespace {

constexpr int kW = 16, kH = 16;

std::vector<float> Extract(PF_LayerDef* source, PF_PixelFormat format, int c) {
    // Zero-filled so that any element the extraction does not write reads 0, which the placement
    // test treats as uncovered.
    std::vector<float> plane(kW * kH, 0.0f);
    // The plane's row width comes from g_TotalWidth rather than a parameter, so it is set to kW
    // before every extraction; the height kH is passed directly.
    g_TotalWidth = kW;
    ExtractHighlights(source, format, c, plane.data(), kH);
    return plane;
}

// Channel c's plane value for a single pixel of red, green, blue in `format`.
float OnePixel(PF_PixelFormat format, float r, float g, float b, int c) {
    return ForPixelType(format, [&](auto pixel) {
        using Pixel = decltype(pixel);
        using C = decltype(Pixel::red);
        TestWorld<Pixel> source(1, 1);
        // The first field is alpha, left 0; red, green and blue follow.
        source.at(0, 0) = Pixel{0, C(r), C(g), C(b)};
        return Extract(source.world(), format, c)[0];
    });
}

// With cutoff 0 the 8 and 16 bpc plane values are squares of the boosted channel over full scale,
// which Sq builds for the expected rows.
constexpr float Sq(float n) { return n * n; }

// Cutoff 0 opens the gate fully (d / L = 1), so those rows show the boosted terms themselves.
TEST(Highlights, BitExactPerChannel) {
    // In bonus40OnAllChannels8, boost 0.1 adds 40 to every 8 bpc channel: red 255 becomes 295, so
    // the plane holds (295 / 255)²; boost 1 adds 400. In 16 bpc the bonus is 5120 at 0.1 and 51200
    // at 1, so 32768 becomes 83968. The float rows add 1.5686275 with red exactly 1 but not one
    // step below or above it, and stay unsquared.
    const struct { const char* name; PF_PixelFormat format; float boost, cutoff, r, g, b, expected[3]; } cases[] = {
        {"white8", k8, 0.1f, 0.7f, 255, 255, 255, {0.63833183f, 0.63833183f, 0.63833183f}},
        {"nearWhite8", k8, 0.1f, 0.7f, 254, 254, 254, {0.29217294f, 0.29217294f, 0.29217294f}},
        {"belowCutoff8", k8, 0.1f, 0.7f, 255, 128, 0, {0, 0, 0}}, {"blackWithoutCutoff8", k8, 0.1f, 0.0f, 0, 0, 0, {0, 0, 0}},
        {"hostFull16", k16, 0.1f, 0.7f, 32768, 32768, 32768, {0.63699621f, 0.63699621f, 0.63699621f}},
        {"full16", k16, 0.1f, 0.7f, 32767, 32767, 32767, {0.63692570f, 0.63692570f, 0.63692570f}},
        {"nearFull16", k16, 0.1f, 0.7f, 32766, 32766, 32766, {0.29993969f, 0.29993969f, 0.29993969f}},
        {"white32", kF, 0.1f, 0.7f, 1, 1, 1, {0.34705961f, 0.34705961f, 0.34705961f}},
        {"nearWhite32", kF, 0.1f, 0.7f, 0.999f, 0.999f, 0.999f, {0.29900074f, 0.29900074f, 0.29900074f}},
        {"overWhite32", kF, 0.1f, 0.7f, 2, 2, 2, {1.3000003f, 1.3000003f, 1.3000003f}},
        {"bonus40OnAllChannels8", k8, 0.1f, 0, 255, 0, 10, {Sq(295 / 255.0f), Sq(40 / 255.0f), Sq(50 / 255.0f)}},
        {"bonus400AtFullBoost8", k8, 1.0f, 0, 0, 255, 0, {Sq(400 / 255.0f), Sq(655 / 255.0f), Sq(400 / 255.0f)}},
        {"bonus5120AllChannels16", k16, 0.1f, 0, 0, 0, 32767, {Sq(5120 / 32767.0f), Sq(5120 / 32767.0f), Sq(37887 / 32767.0f)}},
        {"bonus51200FullBoost16", k16, 1.0f, 0, 32768, 0, 0, {Sq(83968 / 32767.0f), Sq(51200 / 32767.0f), Sq(51200 / 32767.0f)}},
        {"boostOnWrittenChannelOnly32", kF, 1.0f, 0, 1, 0.5f, 0, {1 + 1.5686275f, 0.5f + 1.5686275f, 1.5686275f}},
        {"justBelowOneNoBoost32", kF, 1.0f, 0, 0.99999994f, 0, 0, {0.99999994f, 0, 0}},
        {"justAboveOneNoBoost32", kF, 1.0f, 0, 1.0000001f, 0, 0, {1.0000001f, 0, 0}},
        // (1, 0.2, 0.2) has L = 0.448: the float boost must not lift it past the cutoff, while
        // the 8 bpc bonus raises the luminance of (255, 51, 51) and lets it pass.
        {"floatBoostKeepsTheGate", kF, 1.0f, 0.7f, 1, 0.2f, 0.2f, {0, 0, 0}},
        {"bonusOpensTheGate8", k8, 1.0f, 0.7f, 255, 51, 51, {5.48910189f, 2.60238624f, 2.60238624f}},
    };
    for (const auto& k : cases) {
        // Restored per case so that settings left by the previous row or test do not carry over.
        RestoreDefaultRenderSettings();
        g_Boost = k.boost;
        g_Cutoff = k.cutoff;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(OnePixel(k.format, k.r, k.g, k.b, c), k.expected[c]) << k.name << " channel " << c;
    }
    // A NaN in red makes green's plane value NaN too, so it reaches channels other than its own.
    EXPECT_TRUE(std::isnan(OnePixel(kF, NAN, 0.5f, 0.5f, 1))) << "float NaN passes through";
}

// With boost and cutoff 0 the plane holds the float source's red values, each naming its pixel.
TEST(Highlights, EachSourcePixelLandsAtItsOffsetOrIsLeftOut) {
    const struct { const char* name; int srcW, srcH, xOffset, yOffset, padPixels; bool bottomUp; } cases[] = {
        {"offset5x3", 4, 4, 5, 3, 0, false},          {"paddedRows", 4, 4, 5, 3, 3, false},
        {"negativeRowbytes", 4, 3, 2, 1, 0, true},    {"widerThanPlane", 20, 2, 5, 0, 0, false},
        {"tallerThanPlane", 2, 20, 0, 9, 0, false},   {"offsetAtWidth", 4, 4, kW, 0, 0, false},
        {"offsetAtHeight", 4, 4, 0, kH, 0, false},    {"hugeOffsets", 4, 4, 2147483647, 2147483647, 0, false},
        {"negativeX", 6, 3, -4, 2, 0, false},         {"negativeY", 3, 6, 1, -5, 0, false},
        {"negativeBothLarge", 20, 20, -3, -2, 0, false}, {"farNegative", 4, 4, -4, -2147483647 - 1, 0, false},
    };
    for (const auto& k : cases) {
        RestoreDefaultRenderSettings();
        g_Boost = g_Cutoff = 0.0f;
        g_XOffset = k.xOffset;
        g_YOffset = k.yOffset;
        // padPixels adds unused pixels to each row and bottomUp stores the rows in reverse with
        // negative rowbytes, so the plane comes out right only when rows are stepped by the
        // world's own row step, not by its width.
        TestWorld<PF_PixelFloat> src(k.srcW, k.srcH, k.padPixels, k.bottomUp);
        // 1 + x + 100y is non-zero and distinct for every pixel at these sizes, where x stays
        // below 100, so a plane value names its source pixel and 0 marks an uncovered one.
        src.Paint([](int x, int y) { return PF_PixelFloat{0, float(1 + x + 100 * y), 0, 0}; });
        const std::vector<float> plane = Extract(src.world(), kF, 0);
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                // Widened to long long because the difference overflows int at the extreme
                // offsets: with yOffset = −2147483648, py − yOffset exceeds INT_MAX for every row.
                const long long sx = px - (long long)k.xOffset, sy = py - (long long)k.yOffset;
                const bool covered = sx >= 0 && sx < k.srcW && sy >= 0 && sy < k.srcH;
                ASSERT_EQ(plane[py * kW + px], covered ? float(1 + sx + 100 * sy) : 0.0f) << k.name << " (" << px << ", " << py << ")";
            }
    }
}

}  // namespace
