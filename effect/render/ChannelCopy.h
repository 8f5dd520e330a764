// The copy of one convolved channel into the interleaved effect buffer.
#pragma once

#include "effect/render/ConvolutionLayout.h"
#include "effect/render/RenderSizes.h"

// Component c of every pixel of the w × h effect buffer (3 floats per pixel, red, green, blue)
// from the frame's top-left w × h of the convolved plane, whose rows are `stride` floats apart; the
// plane's right and bottom margins are dropped.
void CopyChannelToEffect(const float* plane, int stride, const RenderSizes& s, int c, float* pEffectBuffer);

// The reverse for a channel whose highlights wait in component c of the effect buffer: the plane
// elements of the given columns and rows, all inside the frame, from those components.
void FetchStashedChannel(const float* pEffectBuffer, const RenderSizes& s, int c, const Span& columns,
                         const Span& rows, float* plane, int stride);
