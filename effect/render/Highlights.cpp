#include "effect/render/Highlights.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "effect/render/RenderSettings.h"

// The per-pixel work is written branch-free so that the compiler runs a row several pixels at a
// time; every lane takes the very single- and double-precision operations of one pixel alone, so
// the values are the same bit for bit. (The file is built without trapping math, which only lets
// the compiler evaluate both sides of a selection; no result changes.)

namespace {

constexpr float kRedWeight = 0.299f;
constexpr float kGreenWeight = 0.587f;
constexpr float kBlueWeight = 0.114f;
constexpr float kBoostScale = 400.0f;

inline float Luma(float r, float g, float b) { return (kRedWeight * r + kGreenWeight * g) + kBlueWeight * b; }

// The share of a pixel that passes the cutoff. `d < 0` keeps a NaN, which then makes the value NaN.
inline float Gate(float L, float cutoff) {
    const float d = L - cutoff;
    return (d < 0 ? 0.0f : d) / L;
}

inline float ChannelOf(int c, float r, float g, float b) { return c == 0 ? r : c == 1 ? g : b; }

// Truncation toward zero that stays defined for settings far outside their range: a boost amount
// past the int range saturates (below INT32_MAX by the largest channel value, so that value plus
// bonus stays a 32-bit sum), and one that is not a number gives 0.
std::int32_t BonusOf(float v) {
    constexpr std::int32_t kLargest = INT32_MAX - 65535;
    if (!(v > -2147483648.0f)) return v < 0 ? INT32_MIN : 0;
    if (v >= static_cast<float>(kLargest)) return kLargest;
    return static_cast<std::int32_t>(v);
}

// 8 bpc: 255 is a highlight; the bonus is trunc(boost × 400).
struct Traits8 {
    using Pixel = PF_Pixel8;
    static constexpr int kHighlightAbove = 254;
    static constexpr float kScale = 255.0f;
    static std::int32_t Bonus(float boost) { return BonusOf(boost * kBoostScale); }
};

// 16 bpc: 32767 and the host's 32768 are both highlights; the full scale is 32767.
struct Traits16 {
    using Pixel = PF_Pixel16;
    static constexpr int kHighlightAbove = 32766;
    static constexpr float kScale = 32767.0f;
    static std::int32_t Bonus(float boost) { return BonusOf(boost * kBoostScale * 128.0f); }
};

// 8 and 16 bpc: highlights get an integer bonus on all three channels before they are normalised
// and squared, so the bonus raises the luminance too.
template <class Traits>
struct IntegerFormat {
    using Pixel = typename Traits::Pixel;

    std::int32_t bonus;
    float cutoff;

    IntegerFormat(float boost, float cutoffSetting) : bonus(Traits::Bonus(boost)), cutoff(cutoffSetting) {}

    // A true division by the full scale, not a product with its reciprocal.
    static float Term(std::int32_t value, std::int32_t b) {
        const float n = static_cast<float>(value + b) / Traits::kScale;
        return n * n;
    }

    // Channel c's value of one pixel: its squared term, gated by the luminance of all three, with
    // the luminance floor added in double precision.
    float operator()(const Pixel& p, int c) const {
        const std::int32_t R = p.red, G = p.green, B = p.blue;
        const bool highlight = (R > Traits::kHighlightAbove) | (G > Traits::kHighlightAbove) |
                               (B > Traits::kHighlightAbove);
        const std::int32_t b = highlight ? bonus : 0;
        const float r = Term(R, b), g = Term(G, b), bl = Term(B, b);
        const float L = static_cast<float>(static_cast<double>(Luma(r, g, bl)) + 1e-6);
        return Gate(L, cutoff) * ChannelOf(c, r, g, bl);
    }
};

using Format8 = IntegerFormat<Traits8>;
using Format16 = IntegerFormat<Traits16>;

// Float: values are used as they are; the boost is added to the written channel only, never to the
// luminance, so it cannot change which pixels pass the cutoff.
struct FormatFloat {
    using Pixel = PF_PixelFloat;

    float boost;
    float cutoff;

    FormatFloat(float boostSetting, float cutoffSetting)
        : boost(boostSetting * kBoostScale / 255.0f), cutoff(cutoffSetting) {}

    // Adding -0.0f leaves every value as it is, -0.0f included, so a pixel that is no highlight
    // keeps its channel exactly.
    float operator()(const Pixel& p, int c) const {
        const float r = p.red, g = p.green, b = p.blue;
        const bool highlight = (r == 1.0f) | (g == 1.0f) | (b == 1.0f);
        const float L = Luma(r, g, b) + 1e-6f;
        return Gate(L, cutoff) * (ChannelOf(c, r, g, b) + (highlight ? boost : -0.0f));
    }
};

// The plane columns (or rows) that `size` source pixels placed at `offset` cover, as an inclusive
// range: cut at the plane's far side, and at its near side for a negative offset, so that every
// store lies inside the plane.
struct Span {
    std::int64_t low, high;
};

Span PlacedSpan(std::int64_t size, std::int64_t side, std::int64_t offset) {
    return Span{std::max<std::int64_t>(0, offset), std::min<std::int64_t>(offset + size, side) - 1};
}

// Rows outer, columns inner, each placed source pixel's channel c into the W × H plane.
template <class Format>
void ExtractPlaced(const PF_LayerDef& source, int c, float* plane, int W, int H) {
    using Pixel = typename Format::Pixel;
    const Format format(g_Boost, g_Cutoff);
    const std::int64_t xOffset = g_XOffset, yOffset = g_YOffset;
    const Span columns = PlacedSpan(source.width, W, xOffset);
    const Span rows = PlacedSpan(source.height, H, yOffset);
    const std::int64_t count = columns.high + 1 - columns.low;
    for (std::int64_t planeRow = rows.low; planeRow <= rows.high; ++planeRow) {
        const Pixel* __restrict in = reinterpret_cast<const Pixel*>(static_cast<const char*>(source.data) +
                                                                    (planeRow - yOffset) * source.rowbytes) +
                                     (columns.low - xOffset);
        float* __restrict out = plane + planeRow * W + columns.low;
        for (std::int64_t x = 0; x < count; ++x) out[x] = format(in[x], c);
    }
}

// Runs extract with a null pointer of the format's type; any other format runs nothing.
template <class Extract>
void WithFormat(PF_PixelFormat format, Extract&& extract) {
    switch (format) {
        case PF_PixelFormat_ARGB32:
            extract(static_cast<Format8*>(nullptr));
            break;
        case PF_PixelFormat_ARGB64:
            extract(static_cast<Format16*>(nullptr));
            break;
        case PF_PixelFormat_ARGB128:
            extract(static_cast<FormatFloat*>(nullptr));
            break;
        default:
            break;
    }
}

}  // namespace

void ExtractHighlights(const PF_LayerDef* source, PF_PixelFormat format, int c, float* pPlane,
                       int TotalHeight) {
    if (source == nullptr || source->data == nullptr || pPlane == nullptr || c < 0 || c > 2) return;
    WithFormat(format, [&](auto* tag) {
        ExtractPlaced<std::remove_pointer_t<decltype(tag)>>(*source, c, pPlane, g_TotalWidth, TotalHeight);
    });
}
