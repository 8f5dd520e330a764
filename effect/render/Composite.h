// Compositing: the convolved effect, weighted by the effect blend, added to the source, weighted by
// the source blend, written into every pixel of the output world.
#pragma once

#include "platform/host/PF_Effect.h"

// Writes every pixel of `output` in `format` from the interleaved red, green, blue effect values
// (3 floats per output pixel, rows of 3 × output width) and from the input placed at
// (g_XOffset, g_YOffset). Reads g_BlendOriginal, g_BlendEffect and g_Alpha. Output pixels the input
// does not cover take the effect term alone, and alpha 0 when the source alpha is kept. An unknown
// format, or a null world or buffer, writes nothing.
void CompositeOutput(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format,
                     const float* pEffectBuffer);
