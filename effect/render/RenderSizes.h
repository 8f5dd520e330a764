// The sizes of one render, all fixed by the output world.
#pragma once

#include <cstdint>

struct RenderSizes {
    int w, h;  // the output world
    int m;     // min(w, h): the ray length and the margin around the frame
    int W, H;  // the transform size: w + m and h + m rounded up to multiples of 16
    float d;   // 400.0f / (float)m, the distance scale of the ray colour
};

// Inclusive range of positions; empty when low > high.
struct Span {
    std::int64_t low, high;
    bool Empty() const { return low > high; }
};

// The positions in [0, side) that `size` source positions placed at `offset` cover: the placed
// region is cut at both ends of the plane.
Span PlacedSpan(std::int64_t size, std::int64_t side, std::int64_t offset);

// True when a w × h output stays within the renderer's 32-bit sizes: both the plane (4·W·H bytes)
// and the effect buffer (12·w·h bytes) below 2^31. Sizes of 0 or less fit: there is nothing to render.
bool FrameFitsRenderLimits(int w, int h);

// The sizes for a w × h output with w, h > 0 that fits the limits above.
RenderSizes ComputeRenderSizes(int w, int h);
