// Images as the command-line host moves them: a file's pixels one row at a time, on their way
// into or out of a host world, and a whole file's pixels in memory for the sample maker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A failure reading, converting or writing an image; the message names the problem on one line.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a file stores its samples.
enum class FileDepth { k8, k16, kFloat };

struct ImageInfo {
    int width = 0;
    int height = 0;
    FileDepth depth = FileDepth::k8;
};

// One row of a file's pixels: `width` RGBA pixels interleaved, each sample in the file's own
// units and type: std::uint8_t (0 to 255), std::uint16_t (0 to 65535) or float.
struct FileRow {
    FileDepth depth;
    int width;
    void* samples;

    template <class Sample>
    Sample* As() const {
        return static_cast<Sample*>(samples);
    }
};

std::size_t SampleBytesOf(FileDepth depth);

// Room for `rows` rows of `width` pixels of one depth.
class RowStore {
public:
    RowStore(FileDepth depth, int width, int rows = 1);
    FileRow Row(int i);
    std::size_t RowBytes() const { return row_bytes_; }

private:
    FileDepth depth_;
    int width_;
    std::size_t row_bytes_;
    std::vector<float> storage_;  // float is the widest sample and aligns the others
};

// Called once for each row, top first, with the row's index: a reader hands over a decoded
// row, a writer asks for the row to be filled.
using RowCallback = std::function<void(int y, const FileRow& row)>;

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
