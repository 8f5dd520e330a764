#include "host/cli/RenderJob.h"

#include <algorithm>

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

int DownsampledSide(int size, PF_RationalScale scale) {
    if (static_cast<std::int64_t>(scale.num) * size > INT32_MAX)
        throw RenderError("the layer is too large for downsampling by " +
                          std::to_string(scale.num) + "/" + std::to_string(scale.den));
    return standin::DownsampledSize(size, scale);
}

void Require(PF_Err err, const char* command, const standin::HostStandIn& host) {
    if (err == PF_Err_NONE) return;
    std::string message = std::string("the effect returned error ") + std::to_string(err) +
                          " from " + command;
    const PF_OutData& out = const_cast<standin::HostStandIn&>(host).out_data();
    if ((out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) && out.return_msg[0])
        message += std::string(": ") + out.return_msg;
    throw RenderError(message);
}

void SetParameters(standin::HostStandIn& host, const EffectValues& values) {
    host.SetPopup(kTypeParam, values.type);
    for (std::size_t i = 0; i < kSliders.size(); ++i)
        host.SetFloat(kSliders[i].index, values.sliders[i]);
    host.SetColor(kColorFilterParam, values.color_filter);
    host.SetPopup(kAlphaParam, values.alpha);
}

}  // namespace

void CheckFrame(int layer_width, int layer_height, PF_RationalScale downsample, int* width,
                int* height) {
    *width = DownsampledSide(layer_width, downsample);
    *height = DownsampledSide(layer_height, downsample);
    const std::string size = std::to_string(*width) + "x" + std::to_string(*height);
    if (*width < 1 || *height < 1)
        throw RenderError("the downsampled frame " + size + " is empty");
    if (!FrameFitsEffect(*width, *height))
        throw RenderError("the " + size +
                          " frame is too large for the effect (at most 11584x11584 square)");
}

PF_EntryPointFunc LoadEffect(const std::string& plugin) {
    // dlopen searches the library path for a bare file name; a path names the file itself.
    const std::string path = plugin.find('/') == std::string::npos ? "./" + plugin : plugin;
    // Like a host, the program keeps the module loaded until it exits.
    static standin::EffectModule* const module = new standin::EffectModule;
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

void RenderFrame(standin::HostStandIn& host, const RenderOptions& options) {
    Require(host.GlobalSetup(), "global setup", host);
    Require(host.ParamsSetup(), "parameter setup", host);
    SetParameters(host, options.effect);
    host.SetInputOffset(options.offset_x, options.offset_y);
    Require(host.SmartPreRender(), "smart pre-render", host);
    Require(host.SmartRender(), "smart render", host);
}
