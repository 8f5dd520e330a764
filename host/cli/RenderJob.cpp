#include "host/cli/RenderJob.h"

#include <algorithm>
#include <cstring>

#include "host/HostStandIn.h"
#include "host/cli/PixelConversion.h"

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

standin::PixelDepth StandInDepth(WorldDepth depth) {
    switch (depth) {
        case WorldDepth::k8: return standin::PixelDepth::k8;
        case WorldDepth::k16: return standin::PixelDepth::k16;
        case WorldDepth::k32: return standin::PixelDepth::kFloat;
    }
    return standin::PixelDepth::k8;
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

void CopyRows(const unsigned char* from, std::ptrdiff_t from_step, unsigned char* to,
              std::ptrdiff_t to_step, std::size_t row_bytes, int rows) {
    for (std::ptrdiff_t y = 0; y < rows; ++y)
        std::memcpy(to + y * to_step, from + y * from_step, row_bytes);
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

Image Downsample(const Image& image, int width, int height) {
    if (width == image.width && height == image.height) return image;
    Image out;
    out.width = width;
    out.height = height;
    out.depth = image.depth;
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>((2 * std::int64_t{y} + 1) * image.height / (2 * height));
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>((2 * std::int64_t{x} + 1) * image.width / (2 * width));
            std::copy_n(image.Pixel(sx, sy), 4, out.Pixel(x, y));
        }
    }
    return out;
}

WorldImage RenderWithEffect(const std::string& plugin, const RenderOptions& options,
                            const Image& layer, WorldDepth depth) {
    int width = 0, height = 0;
    CheckFrame(layer.width, layer.height, options.downsample, &width, &height);

    // dlopen searches the library path for a bare file name; a path names the file itself.
    const std::string path = plugin.find('/') == std::string::npos ? "./" + plugin : plugin;
    // Like a host, the program keeps the module loaded until it exits: the module holds its last
    // DFT spec in a static, which unloading would strand.
    static standin::EffectModule* const module = new standin::EffectModule;
    if (!module->entry() && !module->Load(path)) throw RenderError(module->error());

    standin::LayerSettings settings;
    settings.width = layer.width;
    settings.height = layer.height;
    settings.depth = StandInDepth(depth);
    settings.downsample_x = options.downsample;
    settings.downsample_y = options.downsample;
    settings.pixel_aspect = options.pixel_aspect;
    standin::HostStandIn host(module->entry(), settings);

    WorldImage input = ToWorld(Downsample(layer, width, height), depth);
    PF_LayerDef* in = host.input().def();
    CopyRows(input.bytes.data(), input.RowBytes(), static_cast<unsigned char*>(in->data),
             in->rowbytes, input.RowBytes(), height);

    Require(host.GlobalSetup(), "global setup", host);
    Require(host.ParamsSetup(), "parameter setup", host);
    SetParameters(host, options.effect);
    host.SetInputOffset(options.offset_x, options.offset_y);
    Require(host.SmartPreRender(), "smart pre-render", host);
    Require(host.SmartRender(), "smart render", host);

    const PF_LayerDef* out = host.output().def();
    WorldImage result(out->width, out->height, depth);
    CopyRows(static_cast<const unsigned char*>(out->data), out->rowbytes, result.bytes.data(),
             result.RowBytes(), result.RowBytes(), out->height);
    return result;
}
