#include "effect/render/StarKernel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effect/render/RenderSettings.h"
#include "effect/render/WuLineSingle.h"

namespace {

// The renderer's half turn is 3.14f, not pi, so the second ray of a streak is not exactly opposite
// the first; fmod reduces by the same value widened to double.
constexpr float kHalfTurn = 3.14f;
constexpr float kFullTurn = 6.28f;
constexpr double kHalfTurnDouble = 3.140000104904175;

// The types whose rays come in lines through the centre, from their own angle and length tables.
struct LineTable {
    int lines;
    float angle[7];
    float length[7];
};

constexpr LineTable kHollywood{7,
                               {0.255f, 0.1f, 0.435f, 1.6800001f, 1.8900001f, 1.72f, 2.02f},
                               {0.83f, 0.71f, 0.92f, 0.79f, 0.75f, 0.91f, 0.86f}};
constexpr LineTable kHyper{7,
                           {1.51f, 0.02f, 0.87f, 1.85f, 0.64f, 1.24f, 0.99f},
                           {0.83f, 0.71f, 0.92f, 0.79f, 0.75f, 0.91f, 0.86f}};
constexpr LineTable kNorth{6, {0.0f, 1.57f, 0.88500005f, 0.685f, 2.455f, 2.255f}, {1.0f, 0.6f, 0.6f, 1.0f, 0.6f, 0.6f}};
// 20, 50, 90 and 170 degrees, each times 3.14f over 180.
constexpr LineTable kVector{4, {0.3488889f, 0.87222224f, 1.57f, 2.9655554f}, {1.0f, 1.0f, 1.0f, 1.0f}};

const LineTable* LineTableFor(int type) {
    switch (type) {
        case 9: return &kHollywood;
        case 10: return &kHyper;
        case 11: return &kNorth;
        case 12: return &kVector;
        default: return nullptr;
    }
}

float ClampReach(float v) {
    if (v != v) return 0.0f;
    if (v > kMaxRayReach) return kMaxRayReach;
    if (v < -kMaxRayReach) return -kMaxRayReach;
    return v;
}

// The end point (L cos θ, aspect L sin θ) to whole numbers, halves toward minus infinity.
StarRay RayAt(float theta, double L, float aspect, float lengthFactor) {
    const double s = std::sin(static_cast<double>(theta));
    const double co = std::cos(static_cast<double>(theta));
    const float x = std::ceil(static_cast<float>(L * co) - 0.5f);
    const float y = std::ceil(static_cast<float>((L * s) * static_cast<double>(aspect)) - 0.5f);
    return StarRay{ClampReach(x), ClampReach(y), lengthFactor};
}

void AddRay(StarRays& rays, const StarRay& ray) { rays.ray[static_cast<std::size_t>(rays.count++)] = ray; }

// Evenly spaced rays; the angle is accumulated ray by ray, as the rounding of each sum matters.
void AddEvenRays(StarRays& rays, int numRays, float a0, double L, float aspect) {
    const float step = kFullTurn / static_cast<float>(numRays);
    float theta = a0;
    for (int i = 0; i < numRays; ++i) {
        AddRay(rays, RayAt(theta, L, aspect, 1.0f));
        theta = theta + step;
    }
}

// Each line as two rays: first every line's angle reduced into [0, 3.14), then every one plus 3.14f.
void AddLineRays(StarRays& rays, const LineTable& table, float a0, double L, float aspect) {
    for (int i = 0; i < 2 * table.lines; ++i) {
        const int j = i % table.lines;
        float theta = static_cast<float>(std::fmod(static_cast<double>(table.angle[j] + a0), kHalfTurnDouble));
        if (i >= table.lines) theta = theta + kHalfTurn;
        AddRay(rays, RayAt(theta, L, aspect, table.length[j]));
    }
}

// A ray costs one step per row of its vertical reach and wraps onto itself once it is longer than
// the plane. H is at least 2m, so a real pixel aspect keeps every ray far within kMaxPlaneWraps
// plane heights; only an aspect above 2 × kMaxPlaneWraps reaches past them, and its end row is then
// cut back to that reach (the end column kept), so a hostile aspect cannot stall the render.
constexpr float kMaxPlaneWraps = 64.0f;

float WithinPlaneWraps(float y, int H) {
    const float reach = kMaxPlaneWraps * static_cast<float>(H);
    return std::clamp(y, -reach, reach);
}

float ColorMulFor(int c) {
    switch (c) {
        case 0: return g_RMul;
        case 1: return g_GMul;
        default: return g_BMul;
    }
}

}  // namespace

StarRays ListStarRays(int type, float angleDegrees, float aspect, int m) {
    StarRays rays;
    const float a0 = (angleDegrees / 180.0f) * kHalfTurn;
    const double L = static_cast<double>(static_cast<float>(m));
    if (type >= 1 && type <= 8) {
        AddEvenRays(rays, 2 * type, a0, L, aspect);
    } else if (const LineTable* table = LineTableFor(type)) {
        AddLineRays(rays, *table, a0, L, aspect);
    }
    return rays;
}

WorkBuffer BuildStarKernel(int c, int W, int H, int m, float d) {
    const bool drawable = W >= 1 && H >= 1;
    const std::size_t count = drawable ? static_cast<std::size_t>(W) * static_cast<std::size_t>(H) : 0;
    WorkBuffer kernel = AllocateZeroedFloats(count);
    const StarRays rays = ListStarRays(g_Type, g_Angle, g_Aspect, m);
    g_DistMultiplier = d;
    if (!drawable) return kernel;

    const float colorMul = ColorMulFor(c);
    for (int i = 0; i < rays.count; ++i) {
        const StarRay& ray = rays.ray[static_cast<std::size_t>(i)];
        WuLineSingle(kernel.get(), W, H, 0.0f, 0.0f, ray.x, WithinPlaneWraps(ray.y, H), c, colorMul,
                     ray.lengthFactor);
    }
    return kernel;
}
