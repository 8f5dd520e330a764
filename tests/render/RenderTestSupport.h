// Small worlds, default settings and error measures shared by the renderer's tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "platform/host/PF_Effect.h"

constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32, k16 = PF_PixelFormat_ARGB64, kF = PF_PixelFormat_ARGB128;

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
    void Fill(const Pixel& p) { std::fill(pixels_.begin(), pixels_.end(), p); }
    // Every pixel set to paint(x, y).
    template <class F>
    void Paint(F paint) {
        for (int y = 0; y < world_.height; ++y)
            for (int x = 0; x < world_.width; ++x) at(x, y) = paint(x, y);
    }
    PF_LayerDef* world() { return &world_; }

private:
    std::vector<Pixel> pixels_;
    PF_LayerDef world_;
};

// body(pixel) with a pixel of the type that `format` stores.
template <class Body>
auto ForPixelType(PF_PixelFormat format, Body body) {
    return format == k8 ? body(PF_Pixel8{}) : format == k16 ? body(PF_Pixel16{}) : body(PF_PixelFloat{});
}

template <class Pixel>
float Channel(const Pixel& p, int c) { return static_cast<float>(c == 0 ? p.red : c == 1 ? p.green : p.blue); }

// The largest deviation from the expected values, relative to their largest magnitude.
struct ErrorMeter {
    double peak = 0, err = 0;
    void Add(double actual, double expected) {
        peak = std::max(peak, std::fabs(expected));
        err = std::max(err, std::fabs(actual - expected));
    }
    bool Within(double relative) const { return peak > 0 && err <= relative * peak; }
};

// The ray colour of the default "Star Size" (50) on a 1000-pixel frame.
inline void DefaultRaySettings() {
    RestoreDefaultRenderSettings();
    power = 0.0998004f;
    g_DistMultiplier = 0.4f;
}

// Float renders with no source blend, whose output is the effect buffer itself; a slow falloff
// keeps rays bright to their ends, and the colour filter tells the channels apart.
inline void BrightFloatRenderSettings() {
    RestoreDefaultRenderSettings();
    g_Power = 0.001f;
    g_BlendOriginal = 0.0f;
    g_GMul = 0.5f;
    g_BMul = 0.25f;
}
