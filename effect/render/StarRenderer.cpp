#include "effect/render/StarRenderer.h"

#include <cstddef>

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

// The transform specification of the render in progress.
IppiDFTSpec_R_32f* pSpec = nullptr;

// Makes pSpec for one render's W × H and releases it when the render ends, also when a buffer
// allocation throws, so no render ever transforms with a specification of another size.
class SpecificationScope {
public:
    SpecificationScope(int W, int H) {
        pSpec = nullptr;
        ippiDFTInitAlloc_R_32f(&pSpec, IppiSize{W, H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
    }
    ~SpecificationScope() {
        if (pSpec != nullptr) ippiDFTFree_R_32f(pSpec);
        pSpec = nullptr;
    }
    SpecificationScope(const SpecificationScope&) = delete;
    SpecificationScope& operator=(const SpecificationScope&) = delete;

    bool Made() const { return pSpec != nullptr; }
};

void RenderChannel(const PF_LayerDef* input, PF_PixelFormat format, int c, const RenderSizes& s,
                   float* effect) {
    WorkBuffer plane = AllocateZeroedFloats(static_cast<std::size_t>(s.W) * s.H);
    ExtractHighlights(input, format, c, plane.get(), s.H);
    TransformPlaneForward(plane.get(), s.W, pSpec);
    ConvolvePlane(plane.get(), BuildStarKernel(c, s.W, s.H, s.m, s.d), s.W, s.H, pSpec);
    CopyChannelToEffect(plane.get(), s, c, effect);
}

}  // namespace

// An output with no pixels, or one beyond the renderer's 32-bit sizes, is left untouched without
// any transform; so is every output when the specification cannot be made. An unknown format still
// runs the channel passes on empty planes, and the composite then writes nothing.
void RunStarPipeline(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format) {
    power = g_Power;
    if (input == nullptr || output == nullptr || output->data == nullptr) return;
    if (output->width <= 0 || output->height <= 0 || !FrameFitsRenderLimits(output->width, output->height))
        return;
    const RenderSizes s = ComputeRenderSizes(output->width, output->height);
    g_TotalWidth = s.W;

    const SpecificationScope specification(s.W, s.H);
    if (!specification.Made()) return;

    WorkBuffer effect = AllocateZeroedFloats(static_cast<std::size_t>(s.w) * s.h * 3);
    for (int c = 0; c < 3; ++c) RenderChannel(input, format, c, s, effect.get());
    CompositeOutput(input, output, format, effect.get());
}
