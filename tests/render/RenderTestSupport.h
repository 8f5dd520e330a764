// Small worlds and default settings for the renderer's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "platform/host/PF_Effect.h"

// An image of exactly width × height pixels plus optional row padding, so that the address
// sanitizer catches any access outside it; `bottomUp` runs the rows upwards (negative rowbytes).
template <class Pixel>
class TestWorld {
public:
    TestWorld(int width, int height, int padPixels = 0, bool bottomUp = false)
        : pixels_(static_cast<std::size_t>(width + padPixels) * height) {
        const auto rowbytes = static_cast<A_long>((width + padPixels) * sizeof(Pixel));
        char* first = reinterpret_cast<char*>(pixels_.data());
        if (bottomUp && height > 0) first += std::int64_t{height - 1} * rowbytes;
        world_ = PF_LayerDef{pixels_.empty() ? nullptr : first, bottomUp ? -rowbytes : rowbytes, width, height,
                             PF_LRect{0, 0, width, height}, 0};
    }
    Pixel& at(int x, int y) {
        return reinterpret_cast<Pixel*>(static_cast<char*>(world_.data) + std::int64_t{y} * world_.rowbytes)[x];
    }
    void Fill(const Pixel& p) {
        for (int y = 0; y < world_.height; ++y)
            for (int x = 0; x < world_.width; ++x) at(x, y) = p;
    }
    PF_LayerDef* world() { return &world_; }

private:
    std::vector<Pixel> pixels_;
    PF_LayerDef world_;
};

// The parameters' defaults and no input offset, so that no test depends on another's settings.
inline void ResetRenderSettings() {
    g_Type = 2;
    g_BlendOriginal = g_BlendEffect = 1.0f;
    g_Boost = 0.1f;
    g_Power = static_cast<float>(5.0 / (50.0 + static_cast<double>(0.1f)));
    g_Cutoff = 0.7f;
    g_Angle = 23.0f;
    g_fFrequency = 1.5f;
    g_fSaturation = 1.06f;
    g_RMul = g_GMul = g_BMul = 1.0f;
    g_Alpha = 1;
    g_Aspect = 1.0f;
    g_XOffset = g_YOffset = 0;
}
