// Drives the built module through the host stand-in, and renders the same frame in this process
// with the pipeline linked here, for comparison.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "effect/ZuravoVadev.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/StarRenderer.h"
#include "host/HostStandIn.h"

namespace effect_test {

using standin::Callback;
using standin::HostStandIn;
using standin::LayerSettings;
using standin::PixelDepth;
using standin::World;

inline PF_EntryPointFunc Entry() {
    static standin::EffectModule module;
    static const bool loaded = module.Load(STARFILTER_MODULE_PATH);
    EXPECT_TRUE(loaded) << module.error();
    return module.entry();
}

inline LayerSettings SmallLayer(PixelDepth depth = PixelDepth::kFloat) {
    LayerSettings layer;
    layer.width = 32;
    layer.height = 24;
    layer.depth = depth;
    return layer;
}

// Highlights of several strengths over a dim ramp, some pixels half transparent.
inline void PaintInput(World& world) {
    const double white = standin::TraitsOf(world.depth()).white;
    for (A_long y = 0; y < world.height(); ++y) {
        for (A_long x = 0; x < world.width(); ++x) {
            const double v = ((x * 7 + y * 13) % 17) / 16.0;
            const double alpha = (x + y) % 3 == 0 ? 0.5 : 1.0;
            world.SetPixel(x, y, {alpha * white, v * white, v * v * white, (1 - v) * white});
        }
    }
}

inline void PaintMarker(World& world) {
    const double white = standin::TraitsOf(world.depth()).white;
    world.Fill({white / 5, white / 4, white / 3, white / 2});
}

// A host with the parameters registered and the frame painted, the log cleared.
struct EffectHost {
    explicit EffectHost(const LayerSettings& layer = SmallLayer()) : host(Entry(), layer) {
        EXPECT_EQ(host.GlobalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.ParamsSetup(), PF_Err_NONE);
        PaintInput(host.input());
        PaintMarker(host.output());
        host.ClearCalls();
    }
    HostStandIn host;
};

// The renderer settings the module should derive, at the registered defaults.
struct Settings {
    int type = 2;
    float blend_original = 1.0f, blend_effect = 1.0f, boost = 0.10000000149011612f;
    float power = 0.09980040043592453f, cutoff = 0.699999988079071f, angle = 23.0f;
    float frequency = 1.5f, saturation = 1.059999942779541f;
    float r = 1.0f, g = 1.0f, b = 1.0f;
    int alpha = 1;
    float aspect = 1.0f;
};

using Frame = std::vector<std::array<double, 4>>;

inline Frame Pixels(const World& world) {
    Frame pixels;
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x) pixels.push_back(world.GetPixel(x, y));
    return pixels;
}

inline Frame MarkerFrame(const World& like) {
    World marker(like.width(), like.height(), like.depth());
    PaintMarker(marker);
    return Pixels(marker);
}

// What this process's pipeline makes of the host's input with these settings and offsets.
inline Frame ExpectedFrame(HostStandIn& host, const Settings& s, A_long x_offset = 0,
                           A_long y_offset = 0) {
    g_Type = s.type;
    g_BlendOriginal = s.blend_original;
    g_BlendEffect = s.blend_effect;
    g_Boost = s.boost;
    g_Power = s.power;
    g_Cutoff = s.cutoff;
    g_Angle = s.angle;
    g_fFrequency = s.frequency;
    g_fSaturation = s.saturation;
    g_RMul = s.r;
    g_GMul = s.g;
    g_BMul = s.b;
    g_Alpha = s.alpha;
    g_Aspect = s.aspect;
    g_XOffset = x_offset;
    g_YOffset = y_offset;
    World expected(host.output().width(), host.output().height(), host.output().depth());
    PaintMarker(expected);
    RunStarPipeline(host.input().def(), expected.def(),
                    standin::TraitsOf(host.input().depth()).format);
    return Pixels(expected);
}

}  // namespace effect_test
