// Renders small frames through the image pipeline with everything a host could hand it chosen by
// the fuzzer: sizes, row strides (bottom-up ones too), input offsets, pixel formats, settings and
// pixels. Every world is a real buffer of exactly its rows, so the address sanitizer sees any
// access outside it; the checks below catch writes that stay inside the buffer but not inside
// the output's pixels.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "effect/render/StarRenderer.h"
#include "effect/render/WorkBuffer.h"
#include "platform/host/PF_Effect.h"

namespace {

constexpr int kMaxSide = 64;
constexpr unsigned char kPattern = 0xA5;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_pipeline: %s\n", what);
    std::abort();
}

int BytesPerPixel(PF_PixelFormat format, FuzzedDataProvider& in) {
    switch (format) {
        case PF_PixelFormat_ARGB32: return 4;
        case PF_PixelFormat_ARGB64: return 8;
        case PF_PixelFormat_ARGB128: return 16;
        default: return 4 << in.ConsumeIntegralInRange(0, 2);
    }
}

// A world of exactly |rowbytes| × height bytes (the last row only as long as its pixels when the
// stride carries padding), every byte set to the pattern before the pixels are written.
class FuzzWorld {
public:
    FuzzWorld(FuzzedDataProvider& in, int bytesPerPixel) {
        width_ = in.ConsumeIntegralInRange(0, kMaxSide);
        height_ = in.ConsumeIntegralInRange(0, kMaxSide);
        packed_ = static_cast<std::size_t>(width_) * bytesPerPixel;
        // Padding in whole 4-byte units: hosts align rows to their channel size.
        stride_ = packed_ + 4 * in.ConsumeIntegralInRange<std::size_t>(0, 8);
        const bool bottomUp = in.ConsumeBool();
        bytes_.assign(height_ == 0 ? 0 : stride_ * (height_ - 1) + packed_, kPattern);
        unsigned char* first = bytes_.data();
        if (bottomUp && height_ > 0) first += stride_ * (height_ - 1);
        def_ = PF_LayerDef{};
        def_.data = bytes_.empty() ? nullptr : first;
        def_.rowbytes = static_cast<A_long>(bottomUp ? -static_cast<long>(stride_) : static_cast<long>(stride_));
        def_.width = width_;
        def_.height = height_;
        def_.extent_hint = PF_LRect{0, 0, width_, height_};
    }

    // Pixel bytes from the fuzzer's data, repeated when it runs short.
    void FillPixels(const std::vector<unsigned char>& source) {
        if (source.empty()) return;
        std::size_t next = 0;
        for (int y = 0; y < height_; ++y) {
            unsigned char* row = Row(y);
            for (std::size_t i = 0; i < packed_; ++i) row[i] = source[next++ % source.size()];
        }
    }

    // False when a byte between the rows' pixels changed.
    bool PaddingUntouched() const {
        for (int y = 0; y + 1 < height_; ++y) {
            const unsigned char* row = RowInBuffer(y);
            for (std::size_t i = packed_; i < stride_; ++i)
                if (row[i] != kPattern) return false;
        }
        return true;
    }

    // Claims a size past the renderer's limits while keeping the small buffer: the pipeline must
    // refuse it without a write.
    void ClaimSize(A_long width, A_long height) {
        def_.width = width;
        def_.height = height;
    }

    PF_LayerDef* def() { return &def_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }
    int width() const { return width_; }
    int height() const { return height_; }
    unsigned char* Row(int y) { return static_cast<unsigned char*>(def_.data) + static_cast<long>(y) * def_.rowbytes; }

private:
    // Row y counted from the start of the buffer, whichever way the rows run.
    const unsigned char* RowInBuffer(int y) const { return bytes_.data() + stride_ * y; }

    int width_ = 0, height_ = 0;
    std::size_t packed_ = 0, stride_ = 0;
    std::vector<unsigned char> bytes_;
    PF_LayerDef def_{};
};

// Mostly the values that break arithmetic, otherwise any bit pattern.
float ArbitraryFloat(FuzzedDataProvider& in) {
    constexpr float kSpecial[] = {0.0f,     -0.0f,     1.0f,   -1.0f,      0.5f,   100.0f,
                                  1e-45f,   1e30f,     -1e30f, 2147483648.0f, 46341.0f, 16777217.0f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::max()};
    if (in.ConsumeBool()) return kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)];
    const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

A_long ArbitraryOffset(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange(-2 * kMaxSide, 3 * kMaxSide);
    return in.ConsumeIntegral<A_long>();
}

PF_PixelFormat ArbitraryFormat(FuzzedDataProvider& in) {
    constexpr PF_PixelFormat kFormats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128,
                                           PF_PixelFormat_INVALID};
    if (in.ConsumeIntegralInRange(0, 7) != 0) return kFormats[in.ConsumeIntegralInRange(0, 2)];
    return in.ConsumeBool() ? kFormats[3] : in.ConsumeIntegral<PF_PixelFormat>();
}

void ArbitrarySettings(FuzzedDataProvider& in) {
    g_Type = in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 14) : in.ConsumeIntegral<int>();
    g_Alpha = in.ConsumeIntegral<int>();
    float* const floats[] = {&g_BlendOriginal, &g_BlendEffect, &g_Boost,     &g_Power,
                             &g_Cutoff,        &g_Angle,       &g_fFrequency, &g_fSaturation,
                             &g_RMul,          &g_GMul,        &g_BMul,      &g_Aspect};
    for (float* setting : floats) *setting = ArbitraryFloat(in);
    g_XOffset = ArbitraryOffset(in);
    g_YOffset = ArbitraryOffset(in);
}

// The renderer's 32-bit bounds, worked out here on their own: a plane of 4·W·H bytes or an effect
// buffer of 12·w·h bytes reaching 2^31.
bool BeyondRenderLimits(std::int64_t w, std::int64_t h) {
    const std::int64_t m = std::min(w, h);
    const std::int64_t W = (w + m + 15) / 16 * 16, H = (h + m + 15) / 16 * 16;
    constexpr __int128 kLimit = __int128{1} << 31;
    return __int128{4} * W * H >= kLimit || __int128{12} * w * h >= kLimit;
}

bool IsKnown(PF_PixelFormat format) {
    return format == PF_PixelFormat_ARGB32 || format == PF_PixelFormat_ARGB64 || format == PF_PixelFormat_ARGB128;
}

// 16 bpc colour never passes the renderer's full scale of 32767.
void CheckColourRange(FuzzWorld& out, PF_PixelFormat format) {
    if (format != PF_PixelFormat_ARGB64) return;
    for (int y = 0; y < out.height(); ++y) {
        const auto* row = reinterpret_cast<const PF_Pixel16*>(out.Row(y));
        for (int x = 0; x < out.width(); ++x)
            if (row[x].red > 32767 || row[x].green > 32767 || row[x].blue > 32767) Fail("16 bpc colour above 32767");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const PF_PixelFormat format = ArbitraryFormat(in);
    const int bytesPerPixel = BytesPerPixel(format, in);
    FuzzWorld input(in, bytesPerPixel), output(in, bytesPerPixel);
    const bool nullInput = in.ConsumeIntegralInRange(0, 15) == 0;
    bool oversized = false;
    if (in.ConsumeIntegralInRange(0, 15) == 0) {
        const A_long w = in.ConsumeIntegralInRange<A_long>(1, std::numeric_limits<A_long>::max());
        const A_long h = in.ConsumeBool() ? w : in.ConsumeIntegralInRange<A_long>(1, std::numeric_limits<A_long>::max());
        oversized = BeyondRenderLimits(w, h);
        if (oversized) output.ClaimSize(w, h);
    }
    const std::size_t failAt = in.ConsumeIntegralInRange(0, 31) == 0 ? in.ConsumeIntegralInRange(1, 7) : 0;
    ArbitrarySettings(in);
    input.FillPixels(in.ConsumeRemainingBytes<unsigned char>());

    const std::vector<unsigned char> inputBefore = input.bytes();
    const std::vector<unsigned char> outputBefore = output.bytes();
    ResetWorkBufferCounters();
    FailNthWorkBufferAllocation(failAt);
    bool allocationFailed = false;
    try {
        RunStarPipeline(nullInput ? nullptr : input.def(), output.def(), format);
    } catch (const std::bad_alloc&) {
        allocationFailed = true;
    }
    FailNthWorkBufferAllocation(0);

    if (GetWorkBufferCounters().live != 0) Fail("work buffer left allocated");
    if (input.bytes() != inputBefore) Fail("input world written");
    if (!output.PaddingUntouched()) Fail("output row padding written");
    const bool untouched = allocationFailed || oversized || nullInput || !IsKnown(format);
    if (untouched) {
        if (output.bytes() != outputBefore) Fail("output written where nothing may be");
    } else {
        CheckColourRange(output, format);
    }
    return 0;
}
