/*
 * Combines the interleaved effect buffer with the source layer into the output world, using
 * arithmetic chosen by pixel format. CompositeOutput switches on the format to instantiate
 * CompositeWorld with one of three policies. CompositeWorld wraps that policy in a Compositor,
 * which sets alpha and applies the policy to red, green and blue. Each output row is split into
 * the columns the input covers, which are blended with the source pixel through Inside, and the
 * remaining columns, which get the effect term alone through Outside. The blend weights, the alpha
 * flag and the placement offsets come from globals.
 */
#include "effect/render/Composite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effect/render/RenderSettings.h"

namespace {

// 8 and 16 bpc: the effect holds squared, normalised values, so the source joins in squared form
// and the square root of the sum comes back to the channel's full scale.
template <class PixelT, class ChannelT, int kFullScale, class SquareT>
struct IntegerComposite {
    using Pixel = PixelT;
    using Channel = ChannelT;

    // Folding the divisor into one factor lets Inside scale the squared channel with a single
    // product; for example, 8 bpc with blendOriginal 1 gives 1/65025, so C = 255 contributes 1.0.
    double sourceFactor;  // BO / full scale², divided in single precision
    double effectBlend;

    IntegerComposite(float blendOriginal, float blendEffect, float squaredScale)
        : sourceFactor(static_cast<double>(blendOriginal / squaredScale)),
          effectBlend(static_cast<double>(blendEffect)) {}

    static constexpr Channel kOpaque = kFullScale;

    // A negative or NaN sum gives 0 and +inf the full scale; the conversion never sees anything else.
    static Channel ToChannel(double U) {
        if (!(U > 0.0)) U = 0.0;
        // The square root of the normalised sum is scaled back and capped at the full scale; for
        // example, U = 0.25 at 8 bpc gives 127.5, which the cast truncates to 127.
        const double V = std::min(static_cast<double>(kFullScale), std::sqrt(U) * static_cast<double>(kFullScale));
        return static_cast<Channel>(V);
    }
    Channel Inside(Channel C, float E) const {
        // The square is formed in SquareT rather than the channel type, so that 32767² stays
        // exact.
        const SquareT square = static_cast<SquareT>(C) * static_cast<SquareT>(C);
        return ToChannel(static_cast<double>(square) * sourceFactor + static_cast<double>(E) * effectBlend);
    }
    Channel Outside(float E) const { return ToChannel(0.0 + static_cast<double>(E) * effectBlend); }
};

// 65025 = 255 × 255.
struct Composite8 : IntegerComposite<PF_Pixel8, std::uint8_t, 255, std::int32_t> {
    Composite8(float bo, float be) : IntegerComposite(bo, be, 65025.0f) {}
};
// 1073676288 is the float nearest to 32767 × 32767; 32768² still fits the unsigned 32-bit square.
struct Composite16 : IntegerComposite<PF_Pixel16, std::uint16_t, 32767, std::uint32_t> {
    Composite16(float bo, float be) : IntegerComposite(bo, be, 1073676288.0f) {}
};

// Float: linear, unclamped; negative, infinite and NaN values pass through the sum.
struct CompositeFloat {
    using Pixel = PF_PixelFloat;
    static constexpr float kOpaque = 1.0f;

    float blendOriginal, blendEffect;

    CompositeFloat(float bo, float be) : blendOriginal(bo), blendEffect(be) {}

    float Inside(float C, float E) const { return E * blendEffect + C * blendOriginal; }
    float Outside(float E) const { return E * blendEffect + 0.0f; }
};

template <class Pixel>
Pixel* RowOf(void* data, std::int64_t rowbytes, std::int64_t y) {
    return reinterpret_cast<Pixel*>(static_cast<char*>(data) + y * rowbytes);
}

template <class Format>
class Compositor {
public:
    using Pixel = typename Format::Pixel;

    Compositor(const Format& format, bool opaque) : format_(format), opaque_(opaque) {}

    void Outside(const float* e, Pixel& out) const {
        // With g_Alpha set, every output pixel is opaque; otherwise uncovered pixels get alpha 0
        // and covered ones keep the source alpha.
        out.alpha = opaque_ ? Format::kOpaque : 0;
        out.red = format_.Outside(e[0]);
        out.green = format_.Outside(e[1]);
        out.blue = format_.Outside(e[2]);
    }
    void Inside(const float* e, const Pixel& in, Pixel& out) const {
        out.alpha = opaque_ ? Format::kOpaque : in.alpha;
        out.red = format_.Inside(in.red, e[0]);
        out.green = format_.Inside(in.green, e[1]);
        out.blue = format_.Inside(in.blue, e[2]);
    }

private:
    Format format_;
    bool opaque_;
};

template <class Format>
void CompositeWorld(const PF_LayerDef& input, PF_LayerDef& output, const float* effect) {
    using Pixel = typename Format::Pixel;
    const Compositor<Format> pixel(Format(g_BlendOriginal, g_BlendEffect), g_Alpha != 0);
    const std::int64_t w = output.width, h = output.height;
    const std::int64_t xOffset = g_XOffset, yOffset = g_YOffset;
    // The output columns [xBegin, xEnd) the input covers, the same for every row that crosses it.
    const std::int64_t xBegin = std::clamp<std::int64_t>(xOffset, 0, std::max<std::int64_t>(w, 0));
    const std::int64_t xEnd = std::clamp<std::int64_t>(xOffset + input.width, xBegin, std::max<std::int64_t>(w, 0));
    for (std::int64_t y = 0; y < h; ++y) {
        Pixel* out = RowOf<Pixel>(output.data, output.rowbytes, y);
        // The effect buffer holds exactly w pixels per row, while output rows are rowbytes apart.
        const float* e = effect + 3 * y * w;
        const std::int64_t sourceRow = y - yOffset;
        const bool crosses =
            input.data != nullptr && sourceRow >= 0 && sourceRow < input.height && xBegin < xEnd;
        if (!crosses) {
            for (std::int64_t x = 0; x < w; ++x) pixel.Outside(e + 3 * x, out[x]);
            continue;
        }
        const Pixel* in = RowOf<const Pixel>(input.data, input.rowbytes, sourceRow);
        for (std::int64_t x = 0; x < xBegin; ++x) pixel.Outside(e + 3 * x, out[x]);
        // x - xOffset maps an output column to its source column; with xOffset = -20, output
        // column 0 reads source column 20.
        for (std::int64_t x = xBegin; x < xEnd; ++x) pixel.Inside(e + 3 * x, in[x - xOffset], out[x]);
        for (std::int64_t x = xEnd; x < w; ++x) pixel.Outside(e + 3 * x, out[x]);
    }
}

}  // namespace

void CompositeOutput(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format,
                     const float* pEffectBuffer) {
    // Any of these null pointers writes nothing at all, whereas a null input->data only makes
    // every row take the Outside path.
    if (input == nullptr || output == nullptr || pEffectBuffer == nullptr || output->data == nullptr) return;
    switch (format) {
        case PF_PixelFormat_ARGB32:
            CompositeWorld<Composite8>(*input, *output, pEffectBuffer);
            break;
        case PF_PixelFormat_ARGB64:
            CompositeWorld<Composite16>(*input, *output, pEffectBuffer);
            break;
        case PF_PixelFormat_ARGB128:
            CompositeWorld<CompositeFloat>(*input, *output, pEffectBuffer);
            break;
        default:
            break;
    }
}
