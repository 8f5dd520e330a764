#include "effect/render/Composite.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "tests/render/RenderTestSupport.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();

// One grey source pixel at output (0, 0), or offset one column so that (0, 0) lies outside it.
template <class Pixel>
Pixel CompositeOne(PF_PixelFormat format, float source, float effectValue, bool inside) {
    using C = decltype(Pixel::red);
    TestWorld<Pixel> in(1, 1), out(1, 1);
    in.at(0, 0) = Pixel{C(source), C(source), C(source), C(source)};
    g_XOffset = inside ? 0 : 1;
    const float effect[3] = {effectValue, effectValue, effectValue};
    CompositeOutput(in.world(), out.world(), format, effect);
    return out.at(0, 0);
}

template <class Pixel>
bool Grey(const Pixel& p, float v) {
    return v != v ? p.red != p.red && p.green != p.green && p.blue != p.blue : p.red == v && p.green == v && p.blue == v;
}

bool WritesGrey(PF_PixelFormat f, float source, float effect, bool inside, float expected) {
    return f == k8    ? Grey(CompositeOne<PF_Pixel8>(f, source, effect, inside), expected)
           : f == k16 ? Grey(CompositeOne<PF_Pixel16>(f, source, effect, inside), expected)
                      : Grey(CompositeOne<PF_PixelFloat>(f, source, effect, inside), expected);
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
        {"quarterEffect8", k8, 0, 1, false, 0, 0.25f, 127},       {"quarterEffect16", k16, 0, 1, false, 0, 0.25f, 16383},
        {"fullEffect8", k8, 0, 1, false, 0, 1.0f, 255},           {"fullEffect16", k16, 0, 1, false, 0, 1.0f, 32767},
        {"clampedEffect8", k8, 0, 1, false, 0, 2.0f, 255},        {"clampedEffect16", k16, 0, 1, false, 0, 2.0f, 32767},
        {"negativeEffect8", k8, 0, 1, false, 0, -0.5f, 0},        {"negativeSum16", k16, 1, 1, true, 100, -1.0f, 0},
        {"nanEffect8", k8, 1, 1, true, 200, kNaN, 0},             {"nanEffect16", k16, 0, 1, false, 0, kNaN, 0},
        {"infiniteEffect16", k16, 1, 1, true, 5, kInf, 32767},    {"effectBlendAboveOne8", k8, 0, 5.0f, false, 0, 0.01f, 57},
        {"floatSourceUnchanged", kF, 1, 0, true, 3.5f, 0, 3.5f},  {"floatNegativeUnchanged", kF, 1, 0, true, -0.25f, 0, -0.25f},
        {"floatEffectPasses", kF, 0, 1, false, 0, 2.0f, 2.0f},    {"floatLinearSum", kF, 0.5f, 2.0f, true, 0.5f, 0.125f, 0.5f},
        {"floatNaNPasses", kF, 1, 1, true, 0.5f, kNaN, kNaN},     {"floatInfinityPasses", kF, 1, 1, true, 0.5f, kInf, kInf},
    };
    for (const auto& k : cases) {
        g_BlendOriginal = k.blendOriginal;
        g_BlendEffect = k.blendEffect;
        EXPECT_TRUE(WritesGrey(k.format, k.source, k.effect, k.inside, k.expected)) << k.name;
    }
}

// Output (0, 0) lies left of the input, (1, 0) on its one pixel; the red, green and blue written
// there, outside first.
template <class Pixel>
std::array<float, 6> CompositeTwo(PF_PixelFormat format, const float source[3], const float effect[6]) {
    using C = decltype(Pixel::red);
    TestWorld<Pixel> in(1, 1), out(2, 1);
    in.at(0, 0) = Pixel{C(1), C(source[0]), C(source[1]), C(source[2])};
    g_XOffset = 1;
    CompositeOutput(in.world(), out.world(), format, effect);
    const Pixel o = out.at(0, 0), i = out.at(1, 0);
    return {float(o.red), float(o.green), float(o.blue), float(i.red), float(i.green), float(i.blue)};
}

// Effect element 0 goes to red, 1 to green, 2 to blue, and each source channel to its own, in
// every format and on both sides of the input's edge. Square roots of these effect values are
// exact: 0.25, 0.0625, 0.5625 and 0.140625 give 127, 63, 191 and 95 in 8 bits, 16383, 8191, 24575
// and 12287 in 16 bits; a source channel C alone comes back as C − 1 (32768 as 32767).
TEST(Composite, EveryComponentReachesItsOwnChannel) {
    RestoreDefaultRenderSettings();
    g_BlendOriginal = 1, g_BlendEffect = 1;
    const struct { PF_PixelFormat format; float source[3], effect[6]; std::array<float, 6> expected; } rows[] = {
        {k8, {10, 200, 77}, {0.25f, 0.0625f, 0.5625f, 0, 0, 0}, {127, 63, 191, 9, 199, 76}},
        {k8, {0, 0, 0}, {0.5625f, 0.140625f, 0.0625f, 0.0625f, 0.5625f, 0.25f}, {191, 95, 63, 63, 191, 127}},
        {k16, {1000, 32768, 7}, {0.0625f, 0.5625f, 0.25f, 0, 0, 0}, {8191, 24575, 16383, 999, 32767, 6}},
        {k16, {0, 0, 0}, {0.140625f, 0.25f, 0.5625f, 0.5625f, 0.0625f, 0.140625f}, {12287, 16383, 24575, 24575, 8191, 12287}},
        {kF, {0.5f, 1.5f, -2}, {0.5f, -0.25f, 2, 0, 0, 0}, {0.5f, -0.25f, 2, 0.5f, 1.5f, -2}},
        {kF, {0, 0, 0}, {3, 0.125f, -1, -4, 0.75f, 6}, {3, 0.125f, -1, -4, 0.75f, 6}},
    };
    for (const auto& k : rows) {
        const std::array<float, 6> written = k.format == k8    ? CompositeTwo<PF_Pixel8>(k.format, k.source, k.effect)
                                             : k.format == k16 ? CompositeTwo<PF_Pixel16>(k.format, k.source, k.effect)
                                                               : CompositeTwo<PF_PixelFloat>(k.format, k.source, k.effect);
        EXPECT_EQ(written, k.expected) << k.format << " " << k.source[0] << " " << k.effect[0];
    }
}

// Only zero (source alpha inside, 0 outside) and non-zero (opaque everywhere) are told apart;
// the colour outside still carries the effect.
template <class Pixel>
void ExpectAlpha(PF_PixelFormat format, float sourceAlpha, float opaque) {
    const Pixel inside = CompositeOne<Pixel>(format, sourceAlpha, 0.25f, true), outside = CompositeOne<Pixel>(format, sourceAlpha, 0.25f, false);
    EXPECT_TRUE(g_Alpha == 0 ? inside.alpha == sourceAlpha && outside.alpha == 0 : inside.alpha == opaque && outside.alpha == opaque) << g_Alpha;
    EXPECT_GT(outside.red, 0) << g_Alpha;
}

TEST(Composite, AlphaModesInsideAndOutsideTheInput) {
    for (int mode : {1, 2, -1, 0}) {
        RestoreDefaultRenderSettings();
        g_Alpha = mode;
        ExpectAlpha<PF_Pixel8>(k8, 77, 255);
        ExpectAlpha<PF_Pixel16>(k16, 32768, 32767);
        ExpectAlpha<PF_PixelFloat>(kF, 0.5f, 1.0f);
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
        for (int y = 0; y < k.inH; ++y)
            for (int x = 0; x < k.inW; ++x) in.at(x, y) = PF_PixelFloat{1.0f, float(x), float(y), 0};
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
