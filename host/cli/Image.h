// Images as the command-line host holds them: a file's pixels, and the same pixels laid out as a
// host world of one of the three pixel formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/PF_Effect.h"

// A failure reading, converting or writing an image; the message names the problem on one line.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a file stores its samples.
enum class FileDepth { k8, k16, kFloat };

// A file's pixels: RGBA interleaved, rows top first, each sample in the file's own units
// (0 to 255, 0 to 65535, or the float itself). Integer samples are exact in a float.
struct Image {
    int width = 0;
    int height = 0;
    FileDepth depth = FileDepth::k8;
    std::vector<float> rgba;

    float* Pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const float* Pixel(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// The three bit depths the effect renders in.
enum class WorldDepth { k8 = 8, k16 = 16, k32 = 32 };

PF_PixelFormat PixelFormatOf(WorldDepth depth);
std::size_t PixelBytesOf(WorldDepth depth);

// Pixels in the host's layout: alpha, red, green, blue per pixel, rows packed top first.
// 16 bpc runs from 0 to 32768, as the host gives it.
struct WorldImage {
    int width = 0;
    int height = 0;
    WorldDepth depth = WorldDepth::k8;
    std::vector<unsigned char> bytes;

    WorldImage() = default;
    WorldImage(int w, int h, WorldDepth d);

    A_long RowBytes() const { return static_cast<A_long>(width * PixelBytesOf(depth)); }
    // A layer record borrowing these pixels.
    PF_LayerDef Layer();

    template <class Pixel>
    Pixel* Row(int y) {
        return reinterpret_cast<Pixel*>(bytes.data() + static_cast<std::size_t>(y) * RowBytes());
    }
    template <class Pixel>
    const Pixel* Row(int y) const {
        return reinterpret_cast<const Pixel*>(bytes.data() +
                                              static_cast<std::size_t>(y) * RowBytes());
    }
};
