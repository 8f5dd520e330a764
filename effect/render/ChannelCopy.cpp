/*
 * Copies one convolved channel from the strided transform plane into its component slot of the
 * interleaved red, green, blue effect buffer.
 */
#include "effect/render/ChannelCopy.h"

#include <cstddef>

#include "effect/render/RenderSettings.h"

void CopyChannelToEffect(const float* pPlane, const RenderSizes& s, int c, float* pEffectBuffer) {
    const std::size_t w = static_cast<std::size_t>(s.w);
    const std::size_t stride = static_cast<std::size_t>(g_TotalWidth);
    for (std::size_t y = 0; y < static_cast<std::size_t>(s.h); ++y) {
        const float* row = pPlane + y * stride;
        // Output rows are w pixels of 3 floats each; for example, green (c = 1) of row 2 starts at
        // element 6w + 1.
        float* out = pEffectBuffer + y * w * 3 + static_cast<std::size_t>(c);
        for (std::size_t x = 0; x < w; ++x) out[x * 3] = row[x];
    }
}
