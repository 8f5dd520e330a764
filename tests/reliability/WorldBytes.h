// The effect's host and a world's pixels as bytes, for tests that check whether a command wrote
// the output.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/ZuravoVadev.h"
#include "host/HostStandIn.h"

namespace reliability {

// A host with the parameters registered and a w × h layer: an input full of highlights, an output
// painted with a marker whose rows run bottom-up with padding, so a stray write shows.
struct EffectHost : standin::HostStandIn {
    static standin::LayerSettings Layer(standin::PixelDepth depth, A_long w, A_long h) {
        standin::LayerSettings layer;
        layer.width = w;
        layer.height = h;
        layer.depth = depth;
        layer.output_rowbytes = -static_cast<A_long>(w * standin::TraitsOf(depth).bytes_per_pixel + 8);
        return layer;
    }
    explicit EffectHost(standin::PixelDepth depth = standin::PixelDepth::k8, A_long w = 24, A_long h = 16)
        : HostStandIn(&EntryPointFunc, Layer(depth, w, h)) {
        EXPECT_EQ(GlobalSetup(), PF_Err_NONE);
        EXPECT_EQ(ParamsSetup(), PF_Err_NONE);
        const double white = standin::TraitsOf(depth).white;
        for (A_long y = 0; y < h; ++y)
            for (A_long x = 0; x < w; ++x)
                input().SetPixel(x, y, {white, (x + y) % 5 == 0 ? white : white / 3, white / 2, white / 4});
        output().Fill({white / 7, white / 6, white / 5, white / 4});
    }
};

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
