#include "effect/render/Highlights.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "effect/render/RenderSettings.h"

namespace {

constexpr float kRedWeight = 0.299f;
constexpr float kGreenWeight = 0.587f;
constexpr float kBlueWeight = 0.114f;
constexpr float kBoostScale = 400.0f;

float Luma(float r, float g, float b) { return (kRedWeight * r + kGreenWeight * g) + kBlueWeight * b; }

// The share of a pixel that passes the cutoff. `d < 0` keeps a NaN, which then makes the value NaN.
float Gate(float L, float cutoff) {
    float d = L - cutoff;
    if (d < 0) d = 0;
    return d / L;
}

// Truncation toward zero that stays defined for settings far outside their range: a boost amount
// past the int range saturates at INT32_MIN or INT32_MAX, and one that is not a number gives 0.
std::int32_t TruncateToInt(float v) {
    if (!(v > -2147483648.0f)) return v < 0 ? INT32_MIN : 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

// 8 bpc: 255 is a highlight; the bonus is trunc(boost × 400).
struct Traits8 {
    using Pixel = PF_Pixel8;
    static constexpr int kHighlightAbove = 254;
    static constexpr float kScale = 255.0f;
    static std::int32_t Bonus(float boost) { return TruncateToInt(boost * kBoostScale); }
};

// 16 bpc: 32767 and the host's 32768 are both highlights; the full scale is 32767.
struct Traits16 {
    using Pixel = PF_Pixel16;
    static constexpr int kHighlightAbove = 32766;
    static constexpr float kScale = 32767.0f;
    static std::int32_t Bonus(float boost) { return TruncateToInt(boost * kBoostScale * 128.0f); }
};

// 8 and 16 bpc: highlights get an integer bonus on all three channels before they are normalised
// and squared, so the bonus raises the luminance too.
template <class Traits>
struct IntegerFormat {
    using Pixel = typename Traits::Pixel;
    // 8 bpc channels take 256 values, so their terms are looked up; the table holds the very
    // quotients and squares that Term computes.
    static constexpr bool kTabulated = sizeof(typename Traits::Pixel) == sizeof(PF_Pixel8);

    std::int32_t bonus;
    float cutoff;
    std::array<std::array<float, kTabulated ? 256 : 1>, 2> terms{};  // [highlight][value]

    IntegerFormat(float boost, float cutoffSetting) : bonus(Traits::Bonus(boost)), cutoff(cutoffSetting) {
        if constexpr (kTabulated) {
            for (int v = 0; v < 256; ++v) {
                terms[0][static_cast<std::size_t>(v)] = Term(v, 0);
                terms[1][static_cast<std::size_t>(v)] = Term(v, bonus);
            }
        }
    }

    static bool IsHighlight(const Pixel& p) {
        return p.red > Traits::kHighlightAbove || p.green > Traits::kHighlightAbove ||
               p.blue > Traits::kHighlightAbove;
    }
    // A true division by the full scale, not a product with its reciprocal.
    static float Term(std::int64_t value, std::int32_t b) {
        const float n = static_cast<float>(value + b) / Traits::kScale;
        return n * n;
    }
    float TermOf(std::int64_t value, bool highlight) const {
        if constexpr (kTabulated) return terms[highlight ? 1 : 0][static_cast<std::size_t>(value)];
        return Term(value, highlight ? bonus : 0);
    }

    // Channel c's value of one pixel: its squared term, gated by the luminance of all three.
    float operator()(const Pixel& p, int c) const {
        const bool highlight = IsHighlight(p);
        const float s[3] = {TermOf(p.red, highlight), TermOf(p.green, highlight), TermOf(p.blue, highlight)};
        const float L = static_cast<float>(static_cast<double>(Luma(s[0], s[1], s[2])) + 1e-6);
        return Gate(L, cutoff) * s[c];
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

    static bool IsHighlight(const Pixel& p) { return p.red == 1.0f || p.green == 1.0f || p.blue == 1.0f; }

    float operator()(const Pixel& p, int c) const {
        const float channel = c == 0 ? p.red : c == 1 ? p.green : p.blue;
        const float L = Luma(p.red, p.green, p.blue) + 1e-6f;
        return Gate(L, cutoff) * (IsHighlight(p) ? channel + boost : channel);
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
    for (std::int64_t planeRow = rows.low; planeRow <= rows.high; ++planeRow) {
        const auto* row = reinterpret_cast<const Pixel*>(static_cast<const char*>(source.data) +
                                                         (planeRow - yOffset) * source.rowbytes);
        float* out = plane + planeRow * W;
        for (std::int64_t planeColumn = columns.low; planeColumn <= columns.high; ++planeColumn)
            out[planeColumn] = format(row[planeColumn - xOffset], c);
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
