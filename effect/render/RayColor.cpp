#include "effect/render/RayColor.h"

#include <cmath>
#include <cstdint>

#include "effect/render/RenderSettings.h"

namespace {

// The half turn of the renderer, 3.14 rather than pi: it scales the phase and also caps it, so a
// component that passes it stays at (cos(3.14f) + 1) times its second factor, small but not zero.
constexpr float kHalfTurn = 3.14f;
constexpr double kAmplitude = static_cast<double>(0.01f);

// The horizontal offset is stretched by the pixel aspect, the vertical one is not. b × b is formed
// in 64 bits: up to |b| = 46340 that is the 32-bit product, and beyond it the exact square instead
// of an overflow.
float Distance(int a, int b) {
    const float bb = static_cast<float>(static_cast<std::int64_t>(b) * b);
    const float ax = static_cast<float>(a) * g_Aspect;
    return std::sqrt(bb + ax * ax);
}

float CapAtHalfTurn(float phase) { return phase > kHalfTurn ? kHalfTurn : phase; }

// Each channel's phase is capped on its own; red is not the capped green phase over the saturation.
float Phase(float d, int channel) {
    switch (channel) {
        case 0:
            return CapAtHalfTurn((1.0f / g_fSaturation) * power * 0.05f * kHalfTurn * d * g_DistMultiplier);
        case 1:
            return CapAtHalfTurn(power * 0.05f * kHalfTurn * d * g_DistMultiplier);
        default:
            return CapAtHalfTurn(power * g_fSaturation * 0.05f * kHalfTurn * d * g_DistMultiplier);
    }
}

float Component(float t) {
    const float u = g_fFrequency * t;
    const double value = (std::cos(static_cast<double>(t)) + 1.0) *
                         ((std::cos(static_cast<double>(u)) + 1.0) * kAmplitude) *
                         static_cast<double>(g_DistMultiplier);
    return static_cast<float>(value);
}

}  // namespace

float RayColorComponent(int a, int b, int channel) { return Component(Phase(Distance(a, b), channel)); }

void GetColor(float* color, int a, int b) {
    const float d = Distance(a, b);
    for (int channel = 0; channel < 3; ++channel) color[channel] = Component(Phase(d, channel));
}
