#include "effect/render/StarRenderer.h"

#include <cstddef>
#include <new>

#include "effect/render/ChannelCopy.h"
#include "effect/render/Composite.h"
#include "effect/render/Convolution.h"
#include "effect/render/Highlights.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/RenderSizes.h"
#include "effect/render/StarKernel.h"
#include "effect/render/WorkBuffer.h"
#include "platform/dft/IppiDft.h"

namespace {

// The DFT spec of the render in progress.
IppiDFTSpec_R_32f* pSpec = nullptr;

// Makes pSpec for the render's W × H and releases it when the render ends, also when a buffer
// allocation throws, so no render ever transforms with a DFT spec made by another. A DFT spec that
// cannot be made (its memory cannot be had) ends the render as a failed buffer allocation does,
// before anything is written.
class DftSpecScope {
public:
    DftSpecScope(int W, int H) {
        pSpec = nullptr;
        ippiDFTInitAlloc_R_32f(&pSpec, IppiSize{W, H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
        if (pSpec == nullptr) throw std::bad_alloc();
    }
    ~DftSpecScope() {
        if (pSpec != nullptr) ippiDFTFree_R_32f(pSpec);
        pSpec = nullptr;
    }
    DftSpecScope(const DftSpecScope&) = delete;
    DftSpecScope& operator=(const DftSpecScope&) = delete;
};

// One colour channel: its highlights convolved with its star, into component c of the effect buffer.
void RenderChannel(const PF_LayerDef* input, PF_PixelFormat format, int c, const RenderSizes& s,
                   float* pEffectBuffer) {
    WorkBuffer pPlane = AllocateZeroedFloats(static_cast<std::size_t>(s.W) * static_cast<std::size_t>(s.H));
    ExtractHighlights(input, format, c, pPlane.get(), s.H);
    TransformPlaneForward(pPlane.get(), s.W, pSpec);
    ConvolvePlane(pPlane.get(), BuildStarKernel(c, s.W, s.H, s.m, s.d), s.W, s.H, pSpec);
    CopyChannelToEffect(pPlane.get(), s, c, pEffectBuffer);
}

bool Renderable(const PF_LayerDef* input, const PF_LayerDef* output) {
    return input != nullptr && output != nullptr && output->data != nullptr && output->width > 0 &&
           output->height > 0 && FrameFitsRenderLimits(output->width, output->height);
}

}  // namespace

// An output with no pixels, or one beyond the renderer's 32-bit sizes, is left untouched without
// any transform. An unknown format still runs the channel passes on empty planes, and the
// composite then writes nothing.
void RunStarPipeline(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format) {
    power = g_Power;
    if (!Renderable(input, output)) return;
    const RenderSizes s = ComputeRenderSizes(output->width, output->height);
    g_TotalWidth = s.W;
    const DftSpecScope spec(s.W, s.H);

    WorkBuffer pEffectBuffer = AllocateZeroedFloats(static_cast<std::size_t>(s.w) * s.h * 3);
    for (int c = 0; c < 3; ++c) RenderChannel(input, format, c, s, pEffectBuffer.get());
    CompositeOutput(input, output, format, pEffectBuffer.get());
}
