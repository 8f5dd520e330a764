// The image pipeline: one source frame to the star-filtered output frame.
#pragma once

#include "platform/host/PF_Effect.h"

// Renders the output world from the input world in the given pixel format (the output world has
// the same format), reading the renderer settings and the input offset. Throws std::bad_alloc
// when a work buffer or the DFT spec cannot be allocated; the output world is then not written.
void RunStarPipeline(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format);
