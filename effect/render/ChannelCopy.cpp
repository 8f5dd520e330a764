#include "effect/render/ChannelCopy.h"

#include <cstddef>

void CopyChannelToEffect(const float* plane, const RenderSizes& s, int c, float* pEffectBuffer) {
    for (int y = 0; y < s.h; ++y) {
        const float* row = plane + static_cast<std::size_t>(y) * s.W;
        float* out = pEffectBuffer + static_cast<std::size_t>(y) * s.w * 3 + c;
        for (int x = 0; x < s.w; ++x) out[static_cast<std::size_t>(x) * 3] = row[x];
    }
}
