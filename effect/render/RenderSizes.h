// The sizes of one render, all fixed by the output world.
#pragma once

struct RenderSizes {
    int w, h;  // the output world
    int m;     // min(w, h): the ray length and the margin around the frame
    int W, H;  // the transform size: w + m and h + m rounded up to multiples of 16
    float d;   // 400.0f / (float)m, the distance scale of the ray colour
};

// True when a w × h output stays within the renderer's 32-bit sizes: both the plane (4·W·H bytes)
// and the effect buffer (12·w·h bytes) below 2^31. Sizes of 0 or less fit: there is nothing to render.
bool FrameFitsRenderLimits(int w, int h);

// The sizes for a w × h output with w, h > 0 that fits the limits above.
RenderSizes ComputeRenderSizes(int w, int h);
