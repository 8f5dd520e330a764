#include "host/cli/PixelConversion.h"

#include <cmath>
#include <new>

PF_PixelFormat PixelFormatOf(WorldDepth depth) {
    switch (depth) {
        case WorldDepth::k8: return PF_PixelFormat_ARGB32;
        case WorldDepth::k16: return PF_PixelFormat_ARGB64;
        case WorldDepth::k32: return PF_PixelFormat_ARGB128;
    }
    return PF_PixelFormat_INVALID;
}

std::size_t PixelBytesOf(WorldDepth depth) {
    switch (depth) {
        case WorldDepth::k8: return sizeof(PF_Pixel8);
        case WorldDepth::k16: return sizeof(PF_Pixel16);
        case WorldDepth::k32: return sizeof(PF_PixelFloat);
    }
    return 0;
}

WorldImage::WorldImage(int w, int h, WorldDepth d)
    : width(w), height(h), depth(d),
      bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * PixelBytesOf(d)) {}

PF_LayerDef WorldImage::Layer() {
    PF_LayerDef layer{};
    layer.data = bytes.data();
    layer.rowbytes = RowBytes();
    layer.width = width;
    layer.height = height;
    layer.extent_hint = PF_LRect{0, 0, width, height};
    return layer;
}

std::uint32_t FullScaleOf(FileDepth depth) {
    switch (depth) {
        case FileDepth::k8: return 255;
        case FileDepth::k16: return 65535;
        case FileDepth::kFloat: return 0;
    }
    return 0;
}

std::uint32_t FullScaleOf(WorldDepth depth) {
    switch (depth) {
        case WorldDepth::k8: return 255;
        case WorldDepth::k16: return 32768;  // the host's 16 bpc is 15 bits plus one
        case WorldDepth::k32: return 0;
    }
    return 0;
}

std::uint32_t RescaleRounded(std::uint32_t v, std::uint32_t from, std::uint32_t to) {
    if (v > from) v = from;
    const std::uint64_t twice = 2ull * v * to + from;
    return static_cast<std::uint32_t>(twice / (2ull * from));
}

std::uint32_t QuantizeUnit(float f, std::uint32_t to) {
    if (!(f > 0.0f)) return 0;  // also NaN
    if (f >= 1.0f) return to;
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(f) * to));
}

float ConvertSample(float v, std::uint32_t from, std::uint32_t to) {
    if (from == 0 && to == 0) return v;
    if (from == 0) return static_cast<float>(QuantizeUnit(v, to));
    const auto integer = static_cast<std::uint32_t>(v);
    if (to == 0) return static_cast<float>(integer) / static_cast<float>(from);
    if (from == to) return static_cast<float>(integer);
    return static_cast<float>(RescaleRounded(integer, from, to));
}

namespace {

template <class Pixel, class Channel>
void FillWorld(const Image& image, WorldImage& world) {
    const std::uint32_t from = FullScaleOf(image.depth);
    const std::uint32_t to = FullScaleOf(world.depth);
    auto channel = [&](float v) { return static_cast<Channel>(ConvertSample(v, from, to)); };
    for (int y = 0; y < image.height; ++y) {
        Pixel* row = world.Row<Pixel>(y);
        for (int x = 0; x < image.width; ++x) {
            const float* rgba = image.Pixel(x, y);
            row[x].alpha = channel(rgba[3]);
            row[x].red = channel(rgba[0]);
            row[x].green = channel(rgba[1]);
            row[x].blue = channel(rgba[2]);
        }
    }
}

template <class Pixel>
void FillImage(const WorldImage& world, Image& image) {
    const std::uint32_t from = FullScaleOf(world.depth);
    const std::uint32_t to = FullScaleOf(image.depth);
    auto sample = [&](auto v) { return ConvertSample(static_cast<float>(v), from, to); };
    for (int y = 0; y < world.height; ++y) {
        const Pixel* row = world.Row<Pixel>(y);
        for (int x = 0; x < world.width; ++x) {
            float* rgba = image.Pixel(x, y);
            rgba[0] = sample(row[x].red);
            rgba[1] = sample(row[x].green);
            rgba[2] = sample(row[x].blue);
            rgba[3] = sample(row[x].alpha);
        }
    }
}

}  // namespace

WorldImage ToWorld(const Image& image, WorldDepth depth) {
    WorldImage world;
    try {
        world = WorldImage(image.width, image.height, depth);
    } catch (const std::bad_alloc&) {
        throw ImageError("not enough memory for a " + std::to_string(image.width) + "x" +
                         std::to_string(image.height) + " frame");
    }
    switch (depth) {
        case WorldDepth::k8: FillWorld<PF_Pixel8, A_u_char>(image, world); break;
        case WorldDepth::k16: FillWorld<PF_Pixel16, A_u_short>(image, world); break;
        case WorldDepth::k32: FillWorld<PF_PixelFloat, float>(image, world); break;
    }
    return world;
}

Image FromWorld(const WorldImage& world, FileDepth depth) {
    Image image;
    image.width = world.width;
    image.height = world.height;
    image.depth = depth;
    image.rgba.resize(static_cast<std::size_t>(world.width) * world.height * 4);
    switch (world.depth) {
        case WorldDepth::k8: FillImage<PF_Pixel8>(world, image); break;
        case WorldDepth::k16: FillImage<PF_Pixel16>(world, image); break;
        case WorldDepth::k32: FillImage<PF_PixelFloat>(world, image); break;
    }
    return image;
}
