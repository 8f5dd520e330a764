// The copy of one convolved channel into the interleaved effect buffer.
#pragma once

#include "effect/render/RenderSizes.h"

// Component c of every pixel of the w × h effect buffer (3 floats per pixel, red, green, blue)
// from the frame's top-left w × h of the W-wide convolved plane; the plane's right and bottom
// margins are dropped.
void CopyChannelToEffect(const float* plane, const RenderSizes& s, int c, float* pEffectBuffer);
