#include "effect/render/Composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "tests/render/RenderTestSupport.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();

// Output (0, 0) lies left of the input, (1, 0) on its one pixel: the red, green, blue and alpha
// written there, outside first.
std::array<float, 8> Composite(PF_PixelFormat format, const std::array<float, 4>& argb, const float effect[6]) {
    return ForPixelType(format, [&](auto pixel) {
        using Pixel = decltype(pixel);
        using C = decltype(Pixel::red);
        TestWorld<Pixel> in(1, 1), out(2, 1);
        in.at(0, 0) = Pixel{C(argb[0]), C(argb[1]), C(argb[2]), C(argb[3])};
        g_XOffset = 1;
        CompositeOutput(in.world(), out.world(), format, effect);
        const Pixel o = out.at(0, 0), i = out.at(1, 0);
        return std::array<float, 8>{float(o.red), float(o.green), float(o.blue), float(o.alpha),
                                    float(i.red), float(i.green), float(i.blue), float(i.alpha)};
    });
}

// A grey source and effect: whether the pixel inside (or outside) the input comes out grey `expected`.
bool WritesGrey(PF_PixelFormat f, float source, float effect, bool inside, float expected) {
    const float e[6] = {effect, effect, effect, effect, effect, effect};
    const std::array<float, 8> written = Composite(f, {source, source, source, source}, e);
    const float* p = &written[inside ? 4 : 0];
    return std::all_of(p, p + 3, [&](float v) { return v == expected || (v != v && expected != expected); });
}

TEST(Composite, BlendsClampsAndPassesFloatThrough) {
    RestoreDefaultRenderSettings();
    // Source Blend 100 %: the single-precision source factor lies just below 1 / full scale², so
    // every integer value comes back one lower; the host's 32768 comes back as 32767.
    for (int v = 0; v <= 32768; ++v) {
        ASSERT_TRUE(WritesGrey(k16, float(v), 0, true, v == 0 ? 0 : std::min(v - 1, 32767))) << v;
        ASSERT_TRUE(v > 255 || WritesGrey(k8, float(v), 0, true, v == 0 ? 0 : v - 1)) << v;
    }
    const struct { const char* name; PF_PixelFormat format; float blendOriginal, blendEffect; bool inside; float source, effect, expected; } cases[] = {
        {"halfSource255", k8, 0.5f, 0, true, 255, 0, 180},        {"halfSource128", k8, 0.5f, 0, true, 128, 0, 90},
        {"fullEffect8", k8, 0, 1, false, 0, 1.0f, 255},           {"fullEffect16", k16, 0, 1, false, 0, 1.0f, 32767},
        {"clampedEffect8", k8, 0, 1, false, 0, 2.0f, 255},        {"clampedEffect16", k16, 0, 1, false, 0, 2.0f, 32767},
        {"negativeEffect8", k8, 0, 1, false, 0, -0.5f, 0},        {"negativeSum16", k16, 1, 1, true, 100, -1.0f, 0},
        {"nanEffect8", k8, 1, 1, true, 200, kNaN, 0},             {"nanEffect16", k16, 0, 1, false, 0, kNaN, 0},
        {"infiniteEffect16", k16, 1, 1, true, 5, kInf, 32767},    {"effectBlendAboveOne8", k8, 0, 5.0f, false, 0, 0.01f, 57},
        {"floatLinearSum", kF, 0.5f, 2.0f, true, 0.5f, 0.125f, 0.5f}, {"floatNaNPasses", kF, 1, 1, true, 0.5f, kNaN, kNaN},
        {"floatInfinityPasses", kF, 1, 1, true, 0.5f, kInf, kInf}, {"halfSource20000", k16, 0.5f, 0, true, 20000, 0, 14142},
    };
    for (const auto& k : cases) {
        g_BlendOriginal = k.blendOriginal;
        g_BlendEffect = k.blendEffect;
        EXPECT_TRUE(WritesGrey(k.format, k.source, k.effect, k.inside, k.expected)) << k.name;
    }
}

// Effect element 0 goes to red, 1 to green, 2 to blue, and each source channel to its own, in
// every format and on both sides of the input's edge. Square roots of these effect values are
// exact: 0.25, 0.0625, 0.5625 and 0.140625 give 127, 63, 191 and 95 in 8 bits, 16383, 8191, 24575
// and 12287 in 16 bits; a source channel C alone comes back as C − 1 (32768 as 32767). Opaque
// alpha is full scale, 32767 in 16 bits.
TEST(Composite, EveryComponentReachesItsOwnChannel) {
    RestoreDefaultRenderSettings();
    g_BlendOriginal = 1, g_BlendEffect = 1;
    const struct { PF_PixelFormat format; std::array<float, 4> source; float effect[6]; std::array<float, 8> expected; } rows[] = {
        {k8, {1, 10, 200, 77}, {0.25f, 0.0625f, 0.5625f, 0, 0, 0}, {127, 63, 191, 255, 9, 199, 76, 255}},
        {k8, {1, 0, 0, 0}, {0.5625f, 0.140625f, 0.0625f, 0.0625f, 0.5625f, 0.25f}, {191, 95, 63, 255, 63, 191, 127, 255}},
        {k16, {1, 1000, 32768, 7}, {0.0625f, 0.5625f, 0.25f, 0, 0, 0}, {8191, 24575, 16383, 32767, 999, 32767, 6, 32767}},
        {k16, {1, 0, 0, 0}, {0.140625f, 0.25f, 0.5625f, 0.5625f, 0.0625f, 0.140625f},
         {12287, 16383, 24575, 32767, 24575, 8191, 12287, 32767}},
        {kF, {1, 0.5f, 1.5f, -2}, {0.5f, -0.25f, 2, 0, 0, 0}, {0.5f, -0.25f, 2, 1, 0.5f, 1.5f, -2, 1}},
        {kF, {1, 0, 0, 0}, {3, 0.125f, -1, -4, 0.75f, 6}, {3, 0.125f, -1, 1, -4, 0.75f, 6, 1}},
    };
    for (const auto& k : rows)
        EXPECT_EQ(Composite(k.format, k.source, k.effect), k.expected) << k.format << " " << k.source[1] << " " << k.effect[0];
}

// Only zero (source alpha inside, 0 outside) and non-zero (opaque everywhere) are told apart;
// the colour outside still carries the effect.
TEST(Composite, AlphaModesInsideAndOutsideTheInput) {
    const float effect[6] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    const struct { PF_PixelFormat format; float source, opaque; } formats[] = {{k8, 77, 255}, {k16, 32768, 32767}, {kF, 0.5f, 1}};
    for (int mode : {1, 2, -1, 0})
        for (const auto& f : formats) {
            RestoreDefaultRenderSettings();
            g_Alpha = mode;
            const std::array<float, 8> written = Composite(f.format, {f.source, f.source, f.source, f.source}, effect);
            const float outside = mode == 0 ? 0 : f.opaque, inside = mode == 0 ? f.source : f.opaque;
            EXPECT_TRUE(written[3] == outside && written[7] == inside && written[0] > 0) << mode << " " << f.format;
        }
}

// The source carries its own coordinates, the effect is 0 and alpha is kept, so each output pixel
// shows whether and from where it took a source pixel.
TEST(Composite, OnlyTheOverlapTakesSourcePixels) {
    const struct { const char* name; int inW, inH, outW, outH, xOffset, yOffset; bool bottomUp; } cases[] = {
        {"offset10x5", 8, 6, 24, 16, 10, 5, false},       {"inputLargerThanOutput", 40, 30, 12, 9, 0, 0, false},
        {"negativeOffsets", 10, 10, 8, 8, -3, -4, false}, {"partlyBeyondRightAndBottom", 10, 10, 12, 12, 7, 9, false},
        {"beyondTheOutput", 4, 4, 8, 8, 8, 2, false},     {"farNegative", 4, 4, 8, 8, -2147483647 - 1, -2147483647 - 1, false},
        {"farPositive", 4, 4, 8, 8, 2147483647, 2147483647, false}, {"emptyInput", 0, 0, 5, 5, 0, 0, false},
        {"bottomUpWorlds", 6, 5, 9, 7, 2, 1, true},
    };
    for (const auto& k : cases) {
        RestoreDefaultRenderSettings();
        g_Alpha = 0;
        g_XOffset = k.xOffset;
        g_YOffset = k.yOffset;
        TestWorld<PF_PixelFloat> in(k.inW, k.inH, 0, k.bottomUp), out(k.outW, k.outH, 2, k.bottomUp);
        in.Paint([](int x, int y) { return PF_PixelFloat{1.0f, float(x), float(y), 0}; });
        const std::vector<float> effect(k.outW * k.outH * 3, 0.0f);
        CompositeOutput(in.world(), out.world(), kF, effect.data());
        for (int y = 0; y < k.outH; ++y)
            for (int x = 0; x < k.outW; ++x) {
                const long long sx = (long long)x - k.xOffset, sy = (long long)y - k.yOffset;
                const PF_PixelFloat p = out.at(x, y);
                const bool inside = sx >= 0 && sx < k.inW && sy >= 0 && sy < k.inH;
                ASSERT_TRUE(inside ? p.alpha == 1.0f && p.red == float(sx) && p.green == float(sy) : p.alpha == 0.0f)
                    << k.name << " (" << x << ", " << y << ")";
            }
    }
}

}  // namespace
