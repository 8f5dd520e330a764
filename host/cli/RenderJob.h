// One frame through the effect module by way of the host stand-in.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/cli/Image.h"
#include "host/cli/RenderOptions.h"

// A failure of the module or of a command; the message names it on one line.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The effect sizes its transform planes and buffers in signed 32 bits: 4 × W × H and
// 12 × w × h bytes must both stay below 2^31, where W and H are w + min(w, h) and
// h + min(w, h) rounded up to multiples of 16.
bool FrameFitsEffect(std::int64_t width, std::int64_t height);

// The output frame for a layer of this size: downsampled as the host does it. Throws
// RenderError when it is empty or too large for the effect.
void CheckFrame(int layer_width, int layer_height, PF_RationalScale downsample, int* width,
                int* height);

// The layer as the host hands it over at `width` × `height`: each pixel takes the file pixel
// under its centre, so values stay exactly as stored (a saturated light stays saturated).
Image Downsample(const Image& image, int width, int height);

// Loads the module (once per process: later calls reuse it), runs global setup, parameter
// setup, smart pre-render and smart render, and returns the output world. Throws RenderError
// or ImageError.
WorldImage RenderWithEffect(const std::string& plugin, const RenderOptions& options,
                            const Image& layer, WorldDepth depth);
