#include "effect/render/StarRenderer.h"

#include <cstddef>

#include "effect/render/ChannelCopy.h"
#include "effect/render/Composite.h"
#include "effect/render/Convolution.h"
#include "effect/render/ConvolutionLayout.h"
#include "effect/render/PlacedHighlights.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/RenderSizes.h"
#include "effect/render/StarPipelineLayout.h"
#include "effect/render/StarKernel.h"
#include "effect/render/WorkBuffer.h"
#include "platform/dft/IppiDft.h"

namespace {

// The DFT spec of the render in progress.
IppiDFTSpec_R_32f* pSpec = nullptr;

// Makes pSpec for the size a render convolves at and releases it when the render ends, also when a buffer
// allocation throws, so no render ever transforms with a DFT spec of another size.
class DftSpecScope {
public:
    DftSpecScope(int W, int H) {
        pSpec = nullptr;
        ippiDFTInitAlloc_R_32f(&pSpec, IppiSize{W, H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
    }
    ~DftSpecScope() {
        if (pSpec != nullptr) ippiDFTFree_R_32f(pSpec);
        pSpec = nullptr;
    }
    DftSpecScope(const DftSpecScope&) = delete;
    DftSpecScope& operator=(const DftSpecScope&) = delete;

    bool Made() const { return pSpec != nullptr; }
};

// Where one render's channel passes find their highlights. With the whole placed source inside the
// frame, the red pass extracts all three channels and parks green and blue in the effect buffer,
// whose components 1 and 2 are written only by their own passes' copies, after they are fetched.
struct HighlightSource {
    const PF_LayerDef* input;
    PF_PixelFormat format;
    Span columns, rows;
    bool stashed;
};

HighlightSource SourceOf(const PF_LayerDef* input, PF_PixelFormat format, const RenderSizes& s) {
    HighlightSource source{input, format, PlacedColumns(input, s, g_XOffset), PlacedRows(input, s, g_YOffset), false};
    source.stashed = !source.columns.Empty() && !source.rows.Empty() && source.columns.high < s.w &&
                     source.rows.high < s.h;
    return source;
}

// The highlights keep the bounds of the render's own W × H, whatever the layout's stride.
void PlaceHighlights(const HighlightSource& source, int c, const RenderSizes& s, const ConvolutionLayout& layout,
                     float* plane, float* effect) {
    if (!source.stashed)
        ExtractHighlightsIntoPlane(source.input, source.format, c, plane, s.W, s.H, layout.W);
    else if (c == 0)
        ExtractHighlightsStashing(source.input, source.format, plane, s.W, s.H, layout.W, effect, s.w);
    else
        FetchStashedChannel(effect, s, c, source.columns, source.rows, plane, layout.W);
}

// The forward transform skips the rows the highlights leave empty and the inverse computes only
// the kept rows.
void RenderChannel(const HighlightSource& source, int c, const RenderSizes& s, const ConvolutionLayout& layout,
                   float* effect) {
    WorkBuffer plane = AllocateZeroedFloats(static_cast<std::size_t>(layout.W) * layout.H);
    PlaceHighlights(source, c, s, layout, plane.get(), effect);
    TransformHighlightsForward(plane.get(), layout.W, layout.firstRow, layout.endRow, pSpec);
    ConvolveKeptRows(plane.get(), BuildStarKernel(c, layout.W, layout.H, s.m, s.d), layout.W, layout.H,
                     layout.keptRows, pSpec);
    CopyChannelToEffect(plane.get(), layout.W, s, c, effect);
}

bool Renderable(const PF_LayerDef* input, const PF_LayerDef* output) {
    return input != nullptr && output != nullptr && output->data != nullptr && output->width > 0 &&
           output->height > 0 && FrameFitsRenderLimits(output->width, output->height);
}

bool Holds(const ConvolutionLayout& layout, const RenderSizes& s, const HighlightSource& source) {
    const bool rowsInside = source.rows.Empty() || source.columns.Empty() ||
                            (layout.firstRow <= source.rows.low && source.rows.high < layout.endRow);
    return layout.W >= s.W && layout.H >= s.H && layout.W % 2 == 0 && layout.keptRows == s.h &&
           0 <= layout.firstRow && layout.firstRow <= layout.endRow && layout.endRow <= layout.H && rowsInside;
}

}  // namespace

// An output with no pixels, or one beyond the renderer's 32-bit sizes, is left untouched without
// any transform; so is every output when the DFT spec cannot be made. An unknown format still
// runs the channel passes on empty planes, and the composite then writes nothing.
void RunStarPipelineWithLayout(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format,
                               const ConvolutionLayout& layout) {
    power = g_Power;
    if (!Renderable(input, output)) return;
    const RenderSizes s = ComputeRenderSizes(output->width, output->height);
    g_TotalWidth = s.W;
    const HighlightSource source = SourceOf(input, format, s);
    if (!Holds(layout, s, source)) return;

    const DftSpecScope spec(layout.W, layout.H);
    if (!spec.Made()) return;

    WorkBuffer effect = AllocateZeroedFloats(static_cast<std::size_t>(s.w) * s.h * 3);
    for (int c = 0; c < 3; ++c) RenderChannel(source, c, s, layout, effect.get());
    CompositeOutput(input, output, format, effect.get());
}

void RunStarPipeline(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format) {
    power = g_Power;
    if (!Renderable(input, output)) return;
    const RenderSizes s = ComputeRenderSizes(output->width, output->height);
    const ConvolutionLayout layout =
        ChooseConvolutionLayout(s, PlacedColumns(input, s, g_XOffset), PlacedRows(input, s, g_YOffset),
                                ListStarRays(g_Type, g_Angle, g_Aspect, s.m));
    RunStarPipelineWithLayout(input, output, format, layout);
}
