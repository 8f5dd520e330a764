#include "effect/render/ChannelCopy.h"

#include <cstddef>
#include <cstdint>

void CopyChannelToEffect(const float* plane, int stride, const RenderSizes& s, int c, float* pEffectBuffer) {
    const std::size_t w = static_cast<std::size_t>(s.w);
    for (int y = 0; y < s.h; ++y) {
        const float* row = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        float* out = pEffectBuffer + static_cast<std::size_t>(y) * w * 3 + c;
        for (std::size_t x = 0; x < w; ++x) out[x * 3] = row[x];
    }
}

void FetchStashedChannel(const float* pEffectBuffer, const RenderSizes& s, int c, const Span& columns,
                         const Span& rows, float* plane, int stride) {
    const std::size_t w = static_cast<std::size_t>(s.w);
    for (std::int64_t y = rows.low; y <= rows.high; ++y) {
        const float* in = pEffectBuffer + static_cast<std::size_t>(y) * w * 3 + c;
        float* row = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (std::int64_t x = columns.low; x <= columns.high; ++x)
            row[x] = in[static_cast<std::size_t>(x) * 3];
    }
}
