/*
 * Decides the period and the row ranges that one render's convolutions run at.
 * ChooseConvolutionLayout starts from OwnSizeLayout and keeps it when any ray exceeds the plane.
 * Otherwise it measures every pixel the kernel's rays touch. On each axis it then grows the side
 * to a 2-3-5-7-smooth multiple of 16 when PeriodKeepsLinear shows that the wrap-around cannot
 * reach kept outputs, and it drops the growth if 4·W·H bytes would overflow. PlacedColumns and
 * PlacedRows supply the highlight spans these checks use.
 */
#include "effect/render/ConvolutionLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effect/render/WuLineSingle.h"

namespace {

// n must be positive, since 0 never leaves the loop; for example, 188 = 4 × 47 leaves 47 and
// fails, while 189 = 3³ × 7 leaves 1.
bool HasOnlySmallFactors(int n) {
    for (const int p : {2, 3, 5, 7})
        while (n % p == 0) n /= p;
    return n == 1;
}

void Include(Span& span, std::int64_t v) {
    span.low = std::min(span.low, v);
    span.high = std::max(span.high, v);
}

// The transform's own limit: 4 × W × H bytes must fit a signed 32-bit int.
bool PlaneFits(std::int64_t W, std::int64_t H) { return 4 * W * H < (std::int64_t{1} << 31); }

bool RaysWithinPlane(const StarRays& rays, const RenderSizes& s) {
    for (int i = 0; i < rays.count; ++i) {
        const StarRay& ray = rays.ray[static_cast<std::size_t>(i)];
        if (!(std::fabs(ray.x) <= static_cast<float>(s.W)) || !(std::fabs(ray.y) <= static_cast<float>(s.H)))
            return false;
    }
    return true;
}

}  // namespace

int SmoothSideAtLeast(int side) {
    // For example, side 3008 gives k = 188, which is rejected because of 47; 189 passes, so the
    // result is 3024.
    int k = std::max(1, (side + 15) / 16);
    while (!HasOnlySmallFactors(k)) ++k;
    return 16 * k;
}

KernelExtent MeasureKernelExtent(const StarRays& rays) {
    KernelExtent e{Span{0, 0}, Span{0, 0}};
    for (int i = 0; i < rays.count; ++i) {
        const StarRay& ray = rays.ray[static_cast<std::size_t>(i)];
        ForEachWuStep(0.0f, 0.0f, ray.x, ray.y, ray.lengthFactor, [&e](const WuStep& step) {
            Include(e.columns, step.column);
            Include(e.rows, step.row);
            // Each step touches a second pixel, one further along the minor axis, so that
            // neighbour widens the extent as well.
            if (step.xMajor)
                Include(e.rows, std::int64_t{step.row} + 1);
            else
                Include(e.columns, std::int64_t{step.column} + 1);
        });
    }
    return e;
}

bool PeriodKeepsLinear(std::int64_t n, const Span& highlights, std::int64_t kept, const Span& kernel) {
    if (highlights.Empty() || kept <= 0) return true;
    // For example, n = 100, highlights [10, 60], kept 80 and kernel [-5, 20] give 74 < 100 and 80
    // < 100, so the check passes.
    return (kept - 1 - highlights.low) - kernel.low < n && kernel.high + highlights.high < n;
}

Span PlacedColumns(const PF_LayerDef* source, const RenderSizes& s, int xOffset) {
    // A missing source yields the empty span {0, -1}, which PeriodKeepsLinear accepts for any
    // period and which leaves OwnSizeLayout with no highlight rows.
    if (source == nullptr || source->data == nullptr) return Span{0, -1};
    return PlacedSpan(source->width, s.W, xOffset);
}

Span PlacedRows(const PF_LayerDef* source, const RenderSizes& s, int yOffset) {
    if (source == nullptr || source->data == nullptr) return Span{0, -1};
    return PlacedSpan(source->height, s.H, yOffset);
}

ConvolutionLayout OwnSizeLayout(const RenderSizes& s, const Span& columns, const Span& rows) {
    // Starts with no highlight rows (0, 0) and all s.h rows kept; only non-empty spans on both
    // axes set the highlight row range.
    ConvolutionLayout layout{s.W, s.H, 0, 0, s.h};
    if (!rows.Empty() && !columns.Empty()) {
        layout.firstRow = static_cast<int>(rows.low);
        layout.endRow = static_cast<int>(rows.high + 1);
    }
    return layout;
}

ConvolutionLayout ChooseConvolutionLayout(const RenderSizes& s, const Span& columns, const Span& rows,
                                          const StarRays& rays) {
    ConvolutionLayout layout = OwnSizeLayout(s, columns, rows);
    // Longer rays are clamped against the plane's own height when drawn; they never fit a margin.
    if (!RaysWithinPlane(rays, s)) return layout;

    const KernelExtent kernel = MeasureKernelExtent(rays);
    // Each axis is decided alone, so one axis may grow while the other keeps its own side.
    const int W = PeriodKeepsLinear(s.W, columns, s.w, kernel.columns) ? SmoothSideAtLeast(s.W) : s.W;
    const int H = PeriodKeepsLinear(s.H, rows, s.h, kernel.rows) ? SmoothSideAtLeast(s.H) : s.H;
    // If the enlarged plane would pass the 32-bit byte limit, both axes keep the render's own
    // sides.
    if (PlaneFits(W, H)) {
        layout.W = W;
        layout.H = H;
    }
    return layout;
}
