// Source frames shared by the renderer's benchmarks.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/host/PF_Effect.h"

// A grey gradient with a sprinkle of white pixels, so that the highlight gate does real work.
template <class Pixel>
struct Frame {
    std::vector<Pixel> pixels;
    PF_LayerDef world;

    Frame(int w, int h, Pixel (*make)(float level), bool sprinkle) : pixels(std::size_t(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool white = sprinkle && x % 97 == 0 && y % 89 == 0;
                pixels[std::size_t(y) * w + x] = make(white ? 1.0f : 0.8f * x / w);
            }
        world = PF_LayerDef{pixels.data(), static_cast<A_long>(w * sizeof(Pixel)), w, h, PF_LRect{0, 0, w, h}, 0};
    }
};

inline PF_Pixel8 Make8(float level) {
    const auto v = static_cast<A_u_char>(level * 255.0f);
    return PF_Pixel8{255, v, v, v};
}
inline PF_PixelFloat MakeFloat(float level) { return PF_PixelFloat{1.0f, level, level, level}; }
