// A world's pixels as bytes, for tests that check whether a command wrote the output.
#pragma once

#include <cstring>
#include <vector>

#include "host/HostStandIn.h"

namespace reliability {

// Calls row(first byte, bytes) for each row of the world's pixels, top to bottom, without padding.
template <typename Row>
void ForEachPixelRow(const standin::World& world, Row row) {
    const PF_LayerDef& def = *world.def();
    const std::size_t packed = static_cast<std::size_t>(def.width) * standin::TraitsOf(world.depth()).bytes_per_pixel;
    for (A_long y = 0; y < def.height; ++y)
        row(static_cast<const unsigned char*>(def.data) + static_cast<long>(y) * def.rowbytes, packed);
}

// The pixel bytes of a world, row by row.
inline std::vector<unsigned char> PixelBytes(const standin::World& world) {
    std::vector<unsigned char> bytes;
    ForEachPixelRow(world, [&](const unsigned char* row, std::size_t n) { bytes.insert(bytes.end(), row, row + n); });
    return bytes;
}

// Whether the world's pixels are `bytes` as PixelBytes gives them. Allocates nothing, so that a
// process out of memory can ask.
inline bool PixelsAre(const standin::World& world, const std::vector<unsigned char>& bytes) {
    std::size_t at = 0;
    bool same = true;
    ForEachPixelRow(world, [&](const unsigned char* row, std::size_t n) {
        same = same && at + n <= bytes.size() && std::memcmp(row, bytes.data() + at, n) == 0;
        at += n;
    });
    return same && at == bytes.size();
}

}  // namespace reliability
