// One anti-aliased ray on a periodic float plane: Xiaolin Wu's line without its end-point
// treatment. Every step of the major axis covers two neighbouring pixels of the minor axis,
// weighted by the fractional position of the line, and both take the same ray colour.
#pragma once

#include <cmath>
#include <cstddef>

#include "effect/render/RayColor.h"

// One step of a ray, before wrapping onto the plane.
struct WuStep {
    bool xMajor;     // the second pixel lies one row down (x-major) or one column right (y-major)
    int column;      // first pixel
    int row;
    float position;  // the running minor coordinate of the line at this step
    float weight;    // of the second pixel; the first takes 1.0f - weight
    int a, b;        // colour offsets from the ray's first point as passed, scaled by 1 / lengthFactor
};

namespace wu_detail {

// Converts a whole float to int, saturating at the int range; not-a-number gives 0.
inline int WholeToInt(float v) {
    if (v != v) return 0;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    if (v >= 2147483648.0f) return 2147483647;
    return static_cast<int>(v);
}

// The remainder in [0, n), also for negative v.
inline int Wrap(int v, int n) {
    const int r = v % n;
    return r < 0 ? r + n : r;
}

// The nearest whole offset, halves going toward minus infinity (2.5 gives 2, -2.5 gives -3).
inline int ColorOffset(int pixel, float origin, float q) {
    return WholeToInt(std::ceil((static_cast<float>(pixel) - origin) * q + (-0.5f)));
}

template <typename T>
inline void KeepLarger(T& cell, float value) {
    if (value > cell) cell = value;
}

}  // namespace wu_detail

// Calls visit(const WuStep&) for every step of the ray from (x0, y0) to (x1, y1), in drawing order:
// from the point with the smaller major coordinate, one step per whole major coordinate between the
// two points' floors, both included. The minor position is a running sum of the gradient that starts
// at the start point's own minor coordinate. A ray costs one step per unit of its major extent;
// every int conversion saturates, so no input is undefined, but an infinite point would step
// through the whole int range, and callers keep their points finite.
template <typename Visit>
void ForEachWuStep(float x0, float y0, float x1, float y1, float lengthFactor, Visit&& visit) {
    using wu_detail::WholeToInt;
    const float q = 1.0f / lengthFactor;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);

    // (major, minor) of the first point as passed and of the second.
    const float p0Major = xMajor ? x0 : y0, p0Minor = xMajor ? y0 : x0;
    const float p1Major = xMajor ? x1 : y1, p1Minor = xMajor ? y1 : x1;
    const bool swap = p0Major > p1Major;
    const float sMajor = swap ? p1Major : p0Major, sMinor = swap ? p1Minor : p0Minor;
    const float eMajor = swap ? p0Major : p1Major, eMinor = swap ? p0Minor : p1Minor;
    // A ray whose points share the major coordinate has one step and never uses its gradient.
    const float gradient = eMajor > sMajor ? (eMinor - sMinor) / (eMajor - sMajor) : 0.0f;

    const int first = WholeToInt(std::floor(sMajor));
    const int last = WholeToInt(std::floor(eMajor));
    if (first > last) return;

    float p = sMinor;
    for (int major = first;; ++major) {
        const float f = std::floor(p);
        const int minor = WholeToInt(f);
        WuStep step;
        step.xMajor = xMajor;
        step.column = xMajor ? major : minor;
        step.row = xMajor ? minor : major;
        step.position = p;
        step.weight = p - f;
        step.a = wu_detail::ColorOffset(step.column, x0, q);
        step.b = wu_detail::ColorOffset(step.row, y0, q);
        visit(step);
        if (major == last) break;
        p += gradient;
    }
}

// Draws channel `channel` of the ray colour, times colorMul, along the ray from (x0, y0) to
// (x1, y1) into the width × height plane buf, whose columns and rows wrap. Every covered element
// keeps the larger of its value and the new one, so rays merge by maximum and the drawing order
// does not matter. Needs width, height >= 1, finite points and a positive lengthFactor.
template <typename T>
void WuLineSingle(T* buf, int width, int height, float x0, float y0, float x1, float y1, int channel,
                  float colorMul, float lengthFactor) {
    using wu_detail::Wrap;
    const auto at = [buf, width](int column, int row) -> T& {
        return buf[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(column)];
    };
    ForEachWuStep(x0, y0, x1, y1, lengthFactor, [&](const WuStep& step) {
        const float value = RayColorComponent(step.a, step.b, channel) * colorMul;
        const int column = Wrap(step.column, width);
        const int row = Wrap(step.row, height);
        wu_detail::KeepLarger(at(column, row), (1.0f - step.weight) * value);
        if (step.xMajor) {
            wu_detail::KeepLarger(at(column, (row + 1) % height), step.weight * value);
        } else {
            wu_detail::KeepLarger(at((column + 1) % width, row), step.weight * value);
        }
    });
}
