// The star kernel: the picture of one star for one colour channel, centred on element (0, 0) of a
// periodic W × H plane, drawn ray by ray with WuLineSingle.
#pragma once

#include <array>

#include "effect/render/WorkBuffer.h"

// One ray from the centre: its end point (whole numbers held as floats) and its length factor.
struct StarRay {
    float x, y;
    float lengthFactor;
};

struct StarRays {
    static constexpr int kMaxRays = 16;
    int count = 0;
    std::array<StarRay, kMaxRays> ray{};
};

// Largest end coordinate magnitude: every whole number up to it is a float, and a ray that long
// still steps with int coordinates and offsets. End coordinates beyond it are clamped to it, and an
// end coordinate that is not a number becomes 0, so arbitrary settings give finite rays.
constexpr float kMaxRayReach = 16777216.0f;

// The rays of star type `type` ("Type" popup value; none for a value outside 1 to 12) rotated by
// `angleDegrees`, with pixel aspect `aspect` and ray length m, in drawing order.
StarRays ListStarRays(int type, float angleDegrees, float aspect, int m);

// A new W × H kernel plane holding channel c's star for the current settings (`g_Type`, `g_Angle`,
// `g_Aspect`, and `g_RMul`, `g_GMul` or `g_BMul` for c = 0, 1, otherwise blue) with ray length m.
// Stores d, the render's distance scale, in `g_DistMultiplier` before the first ray. A plane with a
// side below 1 is returned without rays. Throws std::bad_alloc when the plane cannot be allocated.
WorkBuffer BuildStarKernel(int c, int W, int H, int m, float d);
