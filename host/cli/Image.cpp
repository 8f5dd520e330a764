/*
 * Gives each sample type its size in bytes and hands out rows of a RowStore, one block of `rows`
 * equal rows found by byte offset.
 */
#include "host/cli/Image.h"

std::size_t SampleBytesOf(FileDepth depth) {
    switch (depth) {
        case FileDepth::k8: return sizeof(std::uint8_t);
        case FileDepth::k16: return sizeof(std::uint16_t);
        case FileDepth::kFloat: return sizeof(float);
    }
    return 0;
}

// Storage rounds the byte count up to whole floats: k8, width 3, 2 rows is 24 bytes, held in 6
// floats.
RowStore::RowStore(FileDepth depth, int width, int rows)
    : depth_(depth),
      width_(width),
      row_bytes_(static_cast<std::size_t>(width) * 4 * SampleBytesOf(depth)),
      storage_((row_bytes_ * static_cast<std::size_t>(rows) + sizeof(float) - 1) / sizeof(float)) {}

FileRow RowStore::Row(int i) {
    auto* bytes = reinterpret_cast<unsigned char*>(storage_.data());
    return FileRow{depth_, width_, bytes + row_bytes_ * static_cast<std::size_t>(i)};
}
