#include "host/cli/RenderJob.h"

#include <algorithm>
#include <cstring>

// Both bounds from the header are checked in 64 bits. Example: for 4000 × 3000, 12 × w × h =
// 144,000,000; m = 3000, so W = 7008 and H = 6000, and 4 × W × H = 168,192,000, both below 2^31,
// so the frame fits.
bool FrameFitsEffect(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1) return false;
    const std::int64_t limit = std::int64_t{1} << 31;
    if (12 * width * height >= limit) return false;
    const std::int64_t m = std::min(width, height);
    const std::int64_t total_width = (width + m + 15) / 16 * 16;
    const std::int64_t total_height = (height + m + 15) / 16 * 16;
    return 4 * total_width * total_height < limit;
}

namespace {

// Refuses a side whose product with the numerator passes INT32_MAX before the host's rounding sees
// it; 1/2 of 4000 gives 4000 and goes on.
int DownsampledSide(int size, PF_RationalScale scale) {
    if (static_cast<std::int64_t>(scale.num) * size > INT32_MAX)
        throw RenderError("the layer is too large for downsampling by " +
                          std::to_string(scale.num) + "/" + std::to_string(scale.den));
    return standin::DownsampledSize(size, scale);
}

struct ErrorWords {
    PF_Err code;
    const char* words;
};

// The codes of the host interface other than out of memory, and this host's own for a suite it
// does not offer; any other code is a host callback's, passed on by the effect.
constexpr ErrorWords kEffectErrors[] = {
    {PF_Err_INTERNAL_STRUCT_DAMAGED, "the effect failed internally"},
    {PF_Err_INVALID_INDEX, "the effect asked for a parameter or layer that does not exist"},
    {PF_Err_UNRECOGNIZED_PARAM_TYPE, "the effect met a parameter type it does not know"},
    {PF_Err_INVALID_CALLBACK, "the effect found a host callback missing"},
    {PF_Err_BAD_CALLBACK_PARAM, "the effect met a bad callback parameter or a missing host suite"},
    {standin::HostStandIn::kSuiteNotFound, "the host lacks a suite the effect needs"},
};

// A linear search of the table; any code it lacks is taken as one the effect passed on from a host
// callback.
std::string EffectErrorWords(PF_Err err) {
    for (const ErrorWords& e : kEffectErrors)
        if (e.code == err) return e.words;
    return "the effect passed on a host callback's error";
}

// The effect's own message, when it asks for one to be shown, on the same line.
std::string EffectMessage(const PF_OutData& out) {
    // Text left in return_msg without the display flag is never shown.
    if (!(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)) return "";
    // strnlen keeps the read inside the array when the message fills it with no terminator; line
    // breaks become spaces so the error stays on one line.
    std::string message(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
    std::replace_if(message.begin(), message.end(), [](char c) { return c == '\n' || c == '\r'; },
                    ' ');
    return message.empty() ? "" : ": " + message;
}

// Out of memory names the task from the output frame's size and the layer's depth; any other code
// reads like "the effect failed internally (error N) during smart render: message".
void Require(PF_Err err, const char* command, standin::HostStandIn& host) {
    if (err == PF_Err_NONE) return;
    if (err == PF_Err_OUT_OF_MEMORY)
        throw RenderError(NotEnoughMemory(
            RenderTask(host.output().width(), host.output().height(), host.layer().depth)));
    throw RenderError(EffectErrorWords(err) + " (error " + std::to_string(err) +
                      ") during " + command + EffectMessage(host.out_data()));
}

// kSliders[i] and values.sliders[i] go together, so each slider value reaches the parameter index
// its table entry names.
void SetParameters(standin::HostStandIn& host, const EffectValues& values) {
    host.SetPopup(kTypeParam, values.type);
    for (std::size_t i = 0; i < kSliders.size(); ++i)
        host.SetFloat(kSliders[i].index, values.sliders[i]);
    host.SetColor(kColorFilterParam, values.color_filter);
    host.SetPopup(kAlphaParam, values.alpha);
}

}  // namespace

std::string NotEnoughMemory(const std::string& task) { return "not enough memory to " + task; }

std::string RenderTask(int width, int height, standin::PixelDepth depth) {
    return "render " + std::to_string(width) + " × " + std::to_string(height) + " at " +
           std::to_string(standin::TraitsOf(depth).bitdepth) + " bits";
}

// Both sides are written through the pointers before any check, so the caller holds the computed
// size even when a RenderError follows; one "WxH" text serves both messages.
void CheckFrame(int layer_width, int layer_height, PF_RationalScale downsample, int* width,
                int* height) {
    *width = DownsampledSide(layer_width, downsample);
    *height = DownsampledSide(layer_height, downsample);
    const std::string size = std::to_string(*width) + "x" + std::to_string(*height);
    // Checked first so an empty frame gets its own message, though FrameFitsEffect would refuse it
    // too.
    if (*width < 1 || *height < 1)
        throw RenderError("the downsampled frame " + size + " is empty");
    if (!FrameFitsEffect(*width, *height))
        throw RenderError("the " + size +
                          " frame is too large for the effect (at most 11584x11584 square)");
}

void CheckPlacement(A_long x, A_long y, int width, int height) {
    if (!standin::PlacementFits(x, y, width, height))
        throw RenderError("--offset " + std::to_string(x) + "," + std::to_string(y) +
                          " places the " + std::to_string(width) + "x" + std::to_string(height) +
                          " frame beyond 32-bit coordinates");
}

PF_EntryPointFunc LoadEffect(const std::string& plugin) {
    // dlopen searches the library path for a bare file name; a path names the file itself.
    const std::string path = plugin.find('/') == std::string::npos ? "./" + plugin : plugin;
    // Like a host, the program keeps the module loaded until it exits.
    static standin::EffectModule* const module = new standin::EffectModule;
    // The module is created once and never freed. Load runs only while no entry point is held, so
    // after a success later calls ignore `plugin`, and after a failure the next call tries again.
    if (!module->entry() && !module->Load(path)) throw RenderError(module->error());
    return module->entry();
}

standin::PixelDepth DefaultDepthFor(FileDepth depth) {
    switch (depth) {
        case FileDepth::k8: return standin::PixelDepth::k8;
        case FileDepth::k16: return standin::PixelDepth::k16;
        case FileDepth::kFloat: return standin::PixelDepth::kFloat;
    }
    return standin::PixelDepth::k8;
}

standin::LayerSettings LayerFor(const RenderOptions& options, int layer_width, int layer_height,
                                standin::PixelDepth depth) {
    standin::LayerSettings layer;
    layer.width = layer_width;
    layer.height = layer_height;
    layer.depth = depth;
    layer.downsample_x = options.downsample;
    layer.downsample_y = options.downsample;
    layer.pixel_aspect = options.pixel_aspect;
    return layer;
}

// Parameter values are set only after parameter setup, and the offset before smart pre-render;
// Require ends the sequence at the first failing command.
void RenderFrame(standin::HostStandIn& host, const RenderOptions& options) {
    Require(host.GlobalSetup(), "global setup", host);
    Require(host.ParamsSetup(), "parameter setup", host);
    SetParameters(host, options.effect);
    host.SetInputOffset(options.offset_x, options.offset_y);
    Require(host.SmartPreRender(), "smart pre-render", host);
    Require(host.SmartRender(), "smart render", host);
}
