/*
 * Checks whether a w × h output fits the renderer's 32-bit buffer sizes and derives the sizes of
 * its render. ComputeRenderSizes expects a frame that has passed FrameFitsRenderLimits, because it
 * forms the padded sides in int arithmetic.
 */
#include "effect/render/RenderSizes.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int64_t kByteLimit = std::int64_t{1} << 31;

// Rounds side + margin up to a multiple of 16: 1920 × 1080 gives m = 1080, W = 3008 and H = 2160.
std::int64_t PaddedSide(std::int64_t side, std::int64_t margin) { return (side + margin + 15) / 16 * 16; }

}  // namespace

bool FrameFitsRenderLimits(int w, int h) {
    if (w <= 0 || h <= 0) return true;
    const std::int64_t m = std::min(w, h);
    const std::int64_t W = PaddedSide(w, m), H = PaddedSide(h, m);
    // Either side alone past the limit would overflow the products below even in 64 bits.
    if (W >= kByteLimit / 4 || H >= kByteLimit / 4) return false;
    const std::int64_t planeBytes = 4 * W * H;
    const std::int64_t effectBytes = std::int64_t{12} * w * h;
    return planeBytes < kByteLimit && effectBytes < kByteLimit;
}

RenderSizes ComputeRenderSizes(int w, int h) {
    RenderSizes s;
    s.w = w;
    s.h = h;
    s.m = std::min(w, h);
    s.W = (w + s.m + 15) / 16 * 16;
    s.H = (h + s.m + 15) / 16 * 16;
    s.d = 400.0f / static_cast<float>(s.m);
    return s;
}
