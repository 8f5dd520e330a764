// Highlight extraction into a plane wider than the region it bounds.
#pragma once

#include "platform/host/PF_Effect.h"

// ExtractHighlights with the placed region bounded by W × H and the plane's rows `stride` floats
// apart (stride >= W): the values and the elements written are those of ExtractHighlights on a
// W × H plane, each row moved to its place in the wider one.
void ExtractHighlightsIntoPlane(const PF_LayerDef* source, PF_PixelFormat format, int c, float* plane, int W,
                                int H, int stride);

// Red into the plane as ExtractHighlightsIntoPlane writes it, and at the same time green and blue
// into components 1 and 2 of the w-wide effect buffer (3 floats per pixel) at each pixel's plane
// position, where the green and blue passes fetch them before their own copies overwrite them.
// Needs every placed pixel inside the effect buffer's frame.
void ExtractHighlightsStashing(const PF_LayerDef* source, PF_PixelFormat format, float* plane, int W, int H,
                               int stride, float* pEffectBuffer, int w);
