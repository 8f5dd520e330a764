// The copy of one convolved channel into the interleaved effect buffer.
#pragma once

#include "effect/render/RenderSizes.h"

// Component c of every pixel of the w × h effect buffer (3 floats per pixel: red, green, blue) from
// the frame's top-left w × h of the convolved plane, whose rows are g_TotalWidth floats apart; the
// plane's right and bottom margins are dropped.
void CopyChannelToEffect(const float* pPlane, const RenderSizes& s, int c, float* pEffectBuffer);
