// Highlight extraction: one colour channel of the source, weighed by how far each pixel's luminance
// rises above the cutoff, placed into a transform plane.
#pragma once

#include "platform/host/PF_Effect.h"

// Writes channel c (0 red, 1 green, 2 blue) of `source`'s highlights into the zero-filled plane of
// g_TotalWidth × TotalHeight floats, with the source's top-left pixel at (g_XOffset, g_YOffset).
// Source pixels that would land outside the plane are left out, on every side. The 8 and 16 bpc
// formats write squared, normalised values, the float format linear ones; any other format, a null
// source or a channel outside 0..2 writes nothing.
void ExtractHighlights(const PF_LayerDef* source, PF_PixelFormat format, int c, float* pPlane,
                       int TotalHeight);
