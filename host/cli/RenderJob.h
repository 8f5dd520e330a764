// One frame through the effect module by way of the host stand-in.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/HostStandIn.h"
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

// A placement of the input, --offset X,Y, whose far edges 32 bits can hold. Throws RenderError.
void CheckPlacement(A_long x, A_long y, int width, int height);

// "not enough memory to " + task, the one line that says memory ran out and what for.
std::string NotEnoughMemory(const std::string& task);
// "render 4000 × 4000 at 16 bits": the frame and the depth the effect renders in.
std::string RenderTask(int width, int height, standin::PixelDepth depth);

// The module's entry point, loaded once per process (later calls reuse it). Throws RenderError.
PF_EntryPointFunc LoadEffect(const std::string& plugin);

// The depth the effect renders a file's pixels in unless told: 8-bit PNG 8 bpc, 16-bit PNG
// 16 bpc, OpenEXR float.
standin::PixelDepth DefaultDepthFor(FileDepth depth);

// The host's layer: the file's size at `depth`, with the options' downsampling and pixel aspect.
standin::LayerSettings LayerFor(const RenderOptions& options, int layer_width, int layer_height,
                                standin::PixelDepth depth);

// Runs global setup, parameter setup, smart pre-render and smart render with the options'
// values on the layer in host.input(); the frame is then in host.output(). Throws RenderError
// naming the effect's error code in words, or saying that memory ran out.
void RenderFrame(standin::HostStandIn& host, const RenderOptions& options);
