// The image pipeline at a convolution layout the caller chooses, so that layouts can be compared.
#pragma once

#include "effect/render/ConvolutionLayout.h"
#include "platform/host/PF_Effect.h"

// RunStarPipeline with `layout` in place of the one it would choose. The layout must hold the
// frame's convolution: sides at least the render's own W × H, the highlight rows among
// [firstRow, endRow) and keptRows the output's height; any other layout renders nothing.
void RunStarPipelineWithLayout(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format,
                               const ConvolutionLayout& layout);
