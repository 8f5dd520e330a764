// The size and the row ranges at which one render runs its convolutions.
//
// The copy keeps only the frame, the top-left w × h of the result, and the highlights occupy a known
// block of the plane. When no kept difference of positions reaches a kernel offset one period away,
// every kept element holds the same linear convolution for any period at least that large, so the
// transforms may run at a larger side whose only prime factors are 2, 3, 5 and 7 (much faster than
// a side such as 3008 = 64 × 47). Each axis is decided on its own; where the margin is too short the
// axis keeps the render's own side.
#pragma once

#include <cstdint>

#include "effect/render/RenderSizes.h"
#include "effect/render/StarKernel.h"
#include "platform/host/PF_Effect.h"

// The offsets from the kernel's origin that its rays can touch, the origin itself included.
struct KernelExtent {
    Span columns, rows;
};

struct ConvolutionLayout {
    int W, H;              // the period of the circular convolution; also the plane's row stride
    int firstRow, endRow;  // the highlight rows [firstRow, endRow); every other row is zero
    int keptRows;          // rows [0, keptRows) of the result are the ones the copy keeps
};

// The smallest multiple of 16 at least `side` whose quotient by 16 has no prime factor above 7.
int SmoothSideAtLeast(int side);

// Every pixel that drawing `rays` from the origin can touch: both pixels of every step of each
// anti-aliased line, walked exactly as the line is drawn, so the running sum's drift is included.
KernelExtent MeasureKernelExtent(const StarRays& rays);

// True when a circular convolution of period n gives every kept position [0, kept) the linear
// convolution of highlights at `highlights` with a kernel touching `kernel`: the largest kept
// difference of positions minus the most negative kernel offset, and the most positive kernel
// offset plus the largest highlight position, both stay below n.
bool PeriodKeepsLinear(std::int64_t n, const Span& highlights, std::int64_t kept, const Span& kernel);

// The plane columns and rows that `source` placed at (xOffset, yOffset) writes, bounded by the
// render's W × H as the extraction bounds them; empty for a missing source.
Span PlacedColumns(const PF_LayerDef* source, const RenderSizes& s, int xOffset);
Span PlacedRows(const PF_LayerDef* source, const RenderSizes& s, int yOffset);

// The render's own W × H, with the highlight rows of `rows` (none when either span is empty).
ConvolutionLayout OwnSizeLayout(const RenderSizes& s, const Span& columns, const Span& rows);

// The layout of a render: per axis the smooth side where the margin allows it, else the render's
// own; rays that reach past the plane keep both sides as they are.
ConvolutionLayout ChooseConvolutionLayout(const RenderSizes& s, const Span& columns, const Span& rows,
                                          const StarRays& rays);
