#include "effect/render/Composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "tests/render/RenderTestSupport.h"

namespace {

constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32, k16 = PF_PixelFormat_ARGB64, kF = PF_PixelFormat_ARGB128;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every value of an integer format through Source Blend 100 % and no effect, one per output
// column: the single-precision source factor lies just below 1 / full scale², so each value
// comes back one lower; the host's 32768 comes back as 32767.
template <class Pixel, class Channel>
void ExpectFullSourceBlendWritesOneLower(PF_PixelFormat format, int values, int opaque) {
    ResetRenderSettings();
    g_BlendEffect = 0.0f;
    TestWorld<Pixel> in(values, 1), out(values, 1);
    for (int v = 0; v < values; ++v) in.at(v, 0) = Pixel{0, Channel(v), Channel(v), Channel(v)};
    const std::vector<float> effect(values * 3, 0.0f);
    CompositeOutput(in.world(), out.world(), format, effect.data());
    for (int v = 0; v < values; ++v) {
        const int expected = v == 0 ? 0 : std::min(v - 1, opaque);
        const Pixel p = out.at(v, 0);
        ASSERT_TRUE(p.red == expected && p.green == expected && p.blue == expected && p.alpha == opaque) << v;
    }
}

TEST(Composite, FullSourceBlendWritesOneLower) {
    ExpectFullSourceBlendWritesOneLower<PF_Pixel8, A_u_char>(k8, 256, 255);
    ExpectFullSourceBlendWritesOneLower<PF_Pixel16, A_u_short>(k16, 32769, 32767);
}

// One output pixel, inside the input or (offset by one column) outside it, in each format.
struct PixelCase {
    const char* name;
    PF_PixelFormat format;
    float blendOriginal, blendEffect;
    bool inside;
    float source, effect, expected;
};

class CompositePixel : public ::testing::TestWithParam<PixelCase> {};

template <class Pixel, class Channel>
float CompositeOne(const PixelCase& k) {
    TestWorld<Pixel> in(1, 1), out(1, 1);
    in.at(0, 0) = Pixel{0, Channel(k.source), Channel(k.source), Channel(k.source)};
    g_XOffset = k.inside ? 0 : 1;
    const float effect[3] = {k.effect, k.effect, k.effect};
    CompositeOutput(in.world(), out.world(), k.format, effect);
    const Pixel p = out.at(0, 0);
    EXPECT_EQ(std::memcmp(&p.red, &p.green, sizeof p.red), 0);
    EXPECT_EQ(std::memcmp(&p.red, &p.blue, sizeof p.red), 0);
    return static_cast<float>(p.red);
}

TEST_P(CompositePixel, WritesTheBlendedValue) {
    const PixelCase& k = GetParam();
    ResetRenderSettings();
    g_BlendOriginal = k.blendOriginal;
    g_BlendEffect = k.blendEffect;
    const float written = k.format == k8    ? CompositeOne<PF_Pixel8, A_u_char>(k)
                          : k.format == k16 ? CompositeOne<PF_Pixel16, A_u_short>(k)
                                            : CompositeOne<PF_PixelFloat, float>(k);
    if (std::isnan(k.expected))
        EXPECT_TRUE(std::isnan(written));
    else
        EXPECT_EQ(written, k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CompositePixel,
    ::testing::Values(PixelCase{"halfSource255", k8, 0.5f, 0, true, 255, 0, 180},
                      PixelCase{"halfSource128", k8, 0.5f, 0, true, 128, 0, 90},
                      PixelCase{"quarterEffect8", k8, 0, 1, false, 0, 0.25f, 127},
                      PixelCase{"quarterEffect16", k16, 0, 1, false, 0, 0.25f, 16383},
                      PixelCase{"fullEffect8", k8, 0, 1, false, 0, 1.0f, 255},
                      PixelCase{"fullEffect16", k16, 0, 1, false, 0, 1.0f, 32767},
                      PixelCase{"clampedEffect8", k8, 0, 1, false, 0, 2.0f, 255},
                      PixelCase{"clampedEffect16", k16, 0, 1, false, 0, 2.0f, 32767},
                      PixelCase{"negativeEffect8", k8, 0, 1, false, 0, -0.5f, 0},
                      PixelCase{"negativeSum16", k16, 1, 1, true, 100, -1.0f, 0},
                      PixelCase{"nanEffect8", k8, 1, 1, true, 200, kNaN, 0},
                      PixelCase{"nanEffect16", k16, 0, 1, false, 0, kNaN, 0},
                      PixelCase{"infiniteEffect8", k8, 0, 1, false, 0, kInf, 255},
                      PixelCase{"infiniteEffect16", k16, 1, 1, true, 5, kInf, 32767},
                      PixelCase{"effectBlendAboveOne8", k8, 0, 5.0f, false, 0, 0.01f, 57},
                      PixelCase{"floatSourceUnchanged", kF, 1, 0, true, 0.7f, 0, 0.7f},
                      PixelCase{"floatSourceAboveOne", kF, 1, 0, true, 3.5f, 0, 3.5f},
                      PixelCase{"floatSourceNegative", kF, 1, 0, true, -0.25f, 0, -0.25f},
                      PixelCase{"floatEffectPasses", kF, 0, 1, false, 0, 2.0f, 2.0f},
                      PixelCase{"floatLinearSum", kF, 0.5f, 2.0f, true, 0.5f, 0.125f, 0.5f},
                      PixelCase{"floatNaNPasses", kF, 1, 1, true, 0.5f, kNaN, kNaN},
                      PixelCase{"floatInfinityPasses", kF, 1, 1, true, 0.5f, kInf, kInf}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

// Only zero (source alpha inside, 0 outside) and non-zero (opaque everywhere) are told apart.
class CompositeAlpha : public ::testing::TestWithParam<int> {};

template <class Pixel>
void ExpectAlpha(PF_PixelFormat format, Pixel source, decltype(Pixel::alpha) opaque) {
    TestWorld<Pixel> in(1, 1), out(2, 1);
    in.at(0, 0) = source;
    g_XOffset = 1;  // output pixel 0 is outside, pixel 1 inside
    const float effect[6] = {0.25f, 0.25f, 0.25f, 0, 0, 0};
    CompositeOutput(in.world(), out.world(), format, effect);
    const bool keep = g_Alpha == 0;
    EXPECT_EQ(out.at(1, 0).alpha, keep ? source.alpha : opaque);
    EXPECT_EQ(out.at(0, 0).alpha, keep ? 0 : opaque);
    EXPECT_GT(out.at(0, 0).red, 0) << "the colour outside still carries the effect";
}

TEST_P(CompositeAlpha, InsideAndOutsideTheInput) {
    ResetRenderSettings();
    g_Alpha = GetParam();
    ExpectAlpha<PF_Pixel8>(k8, PF_Pixel8{77, 0, 0, 0}, 255);
    ExpectAlpha<PF_Pixel16>(k16, PF_Pixel16{32768, 0, 0, 0}, 32767);
    ExpectAlpha<PF_PixelFloat>(kF, PF_PixelFloat{0.5f, 0, 0, 0}, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, CompositeAlpha, ::testing::Values(1, 2, -1, 0));

// The source carries its own coordinates, the effect is 0 and alpha is kept, so each output pixel
// shows whether and from where it took a source pixel.
struct PlacementCase {
    const char* name;
    int inW, inH, outW, outH, xOffset, yOffset;
    bool bottomUp;
};

class CompositePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CompositePlacement, OnlyTheOverlapTakesSourcePixels) {
    const PlacementCase& k = GetParam();
    ResetRenderSettings();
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
            const bool inside = sx >= 0 && sx < k.inW && sy >= 0 && sy < k.inH;
            const PF_PixelFloat p = out.at(x, y);
            ASSERT_EQ(p.alpha, inside ? 1.0f : 0.0f) << "(" << x << ", " << y << ")";
            ASSERT_TRUE(!inside || (p.red == float(sx) && p.green == float(sy))) << "(" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, CompositePlacement,
    ::testing::Values(PlacementCase{"offset10x5", 8, 6, 24, 16, 10, 5, false},
                      PlacementCase{"inputLargerThanOutput", 40, 30, 12, 9, 0, 0, false},
                      PlacementCase{"negativeOffsets", 10, 10, 8, 8, -3, -4, false},
                      PlacementCase{"partlyBeyondRightAndBottom", 10, 10, 12, 12, 7, 9, false},
                      PlacementCase{"beyondTheOutput", 4, 4, 8, 8, 8, 2, false},
                      PlacementCase{"farNegative", 4, 4, 8, 8, -2147483647 - 1, -2147483647 - 1, false},
                      PlacementCase{"farPositive", 4, 4, 8, 8, 2147483647, 2147483647, false},
                      PlacementCase{"emptyInput", 0, 0, 5, 5, 0, 0, false},
                      PlacementCase{"bottomUpWorlds", 6, 5, 9, 7, 2, 1, true}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(Composite, UnknownFormatOrEmptyOutputWritesNothing) {
    ResetRenderSettings();
    TestWorld<PF_Pixel8> in(3, 3), out(3, 3);
    in.Fill(PF_Pixel8{255, 255, 255, 255});
    out.Fill(PF_Pixel8{1, 2, 3, 4});
    const std::vector<float> effect(27, 1.0f);
    CompositeOutput(in.world(), out.world(), PF_PixelFormat_INVALID, effect.data());
    for (const auto& [w, h] : {std::pair{0, 3}, std::pair{3, -1}}) {
        PF_LayerDef empty = *out.world();
        empty.width = w;
        empty.height = h;
        CompositeOutput(in.world(), &empty, k8, effect.data());
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(out.at(x, y).red, 2) << "(" << x << ", " << y << ")";
}

}  // namespace
