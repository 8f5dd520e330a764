/*
 * Converts samples between a file's depth and a world's pixel depth, and fits a file's rows to a
 * world's size. FullScaleOf gives each depth's integer white, 0 for float; SampleMap turns a pair
 * of these into a per-sample converter that rescales integers, quantizes floats, or divides
 * integers by their white to reach float. IntoWorld and OutOfWorld wrap one map each in a
 * RowCallback that holds the world by reference, so the world must outlive the callback.
 */
#include "host/cli/PixelConversion.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

std::uint32_t FullScaleOf(FileDepth depth) {
    switch (depth) {
        case FileDepth::k8: return 255;
        case FileDepth::k16: return 65535;
        case FileDepth::kFloat: return 0;
    }
    return 0;
}

std::uint32_t FullScaleOf(standin::PixelDepth depth) {
    if (depth == standin::PixelDepth::kFloat) return 0;
    return static_cast<std::uint32_t>(standin::TraitsOf(depth).white);
}

// Computes v × to / from, rounded half up, in 64 bits, with v first clamped to from; from must not
// be 0. 128 from 255 to 65535: (16776960 + 255) / 510 = 32896, and 32896 from 65535 back to 255
// gives 128.
std::uint32_t RescaleRounded(std::uint32_t v, std::uint32_t from, std::uint32_t to) {
    if (v > from) v = from;
    const std::uint64_t twice = 2ull * v * to + from;
    return static_cast<std::uint32_t>(twice / (2ull * from));
}

// f × to is exact in a double for a float f and to below 2^24, so adding a half and truncating
// rounds halves up, as std::lround does for positive values.
std::uint32_t QuantizeUnit(float f, std::uint32_t to) {
    if (!(f > 0.0f)) return 0;  // also NaN
    if (f >= 1.0f) return to;
    // 0.5 to 255: 127.5 + 0.5 truncates to 128.
    return static_cast<std::uint32_t>(static_cast<double>(f) * to + 0.5);
}

// Returns the source index under the centre of target pixel i, floored: 5 source rows onto 2 pick
// rows 1 and 3, and 2 onto 4 pick 0, 0, 1, 1. For i in 0..to-1 the result stays within 0..from-1.
int SampledPosition(int i, int to, int from) {
    return static_cast<int>((2 * std::int64_t{i} + 1) * from / (2 * std::int64_t{to}));
}

namespace {

// One sample from a scale (`from`, 0 for float) into another: an integer source through a table
// of all its values, float by quantizing.
template <class From, class To>
class SampleMap {
public:
    SampleMap(std::uint32_t from, std::uint32_t to) : to_(to) {
        if constexpr (std::is_integral_v<From>) {
            // The table has one entry for every value of From, so each conversion is one lookup;
            // for an integer target, values above `from` are clamped by RescaleRounded.
            table_.resize(std::size_t{std::numeric_limits<From>::max()} + 1);
            for (std::uint32_t v = 0; v < table_.size(); ++v) table_[v] = Integer(v, from, to);
        }
    }

    To operator()(From v) const {
        if constexpr (std::is_integral_v<From>)
            return table_[v];
        else if constexpr (std::is_integral_v<To>)
            return static_cast<To>(QuantizeUnit(v, to_));
        else
            return v;
    }

private:
    static To Integer(std::uint32_t v, std::uint32_t from, std::uint32_t to) {
        if constexpr (std::is_integral_v<To>)
            return static_cast<To>(RescaleRounded(v, from, to));
        else
            return static_cast<float>(v) / static_cast<float>(from);
    }

    std::uint32_t to_;
    std::vector<To> table_;
};

template <class Pixel>
using ChannelOf = decltype(Pixel::alpha);

template <class Pixel>
const Pixel* WorldRow(const standin::World& world, int y) {
    const PF_LayerDef& def = *world.def();
    // Steps from row to row by def.rowbytes, not by width times the pixel size.
    return reinterpret_cast<const Pixel*>(static_cast<const unsigned char*>(def.data) +
                                          static_cast<std::ptrdiff_t>(y) * def.rowbytes);
}

// Calls f with a value of the pixel type of `depth`.
template <class F>
void WithPixelType(standin::PixelDepth depth, F&& f) {
    switch (depth) {
        case standin::PixelDepth::k8: f(PF_Pixel8{}); break;
        case standin::PixelDepth::k16: f(PF_Pixel16{}); break;
        case standin::PixelDepth::kFloat: f(PF_PixelFloat{}); break;
    }
}

}  // namespace

// Each call fills at most world row `next`, and only when y is the file row that SampledPosition
// picks for it, so rows must arrive top first: with a world 2 rows high and a file 5 rows high,
// file rows 1 and 3 are used. Columns are picked once, here, the same way.
RowCallback IntoWorld(standin::World& world, const ImageInfo& file) {
    const int width = world.width(), height = world.height();
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columns[x] = SampledPosition(x, width, file.width);
    RowCallback fill;
    WithPixelType(world.depth(), [&](auto pixel) {
        using Pixel = decltype(pixel);
        WithSampleType(file.depth, [&](auto sample) {
            using Sample = decltype(sample);
            SampleMap<Sample, ChannelOf<Pixel>> map(FullScaleOf(file.depth),
                                                    FullScaleOf(world.depth()));
            int next = 0;  // the next world row to fill
            // `next` lives in the mutable callback; columns and map move into it only once,
            // because only one pair of types is called.
            fill = [&world, height, file_height = file.height, columns = std::move(columns),
                    map = std::move(map), next](
                       int y, const FileRow& row) mutable {
                if (next == height || SampledPosition(next, height, file_height) != y) return;
                const Sample* rgba = row.As<Sample>();
                Pixel* out = world.Row<Pixel>(next++);
                for (std::size_t x = 0; x < columns.size(); ++x) {
                    const Sample* p = rgba + 4 * static_cast<std::size_t>(columns[x]);
                    // Pixel's fields start with alpha, so the file's A, p[3], comes first.
                    out[x] = Pixel{map(p[3]), map(p[0]), map(p[1]), map(p[2])};
                }
            };
        });
    });
    return fill;
}

// Reads world row y as it is, without resampling, and row.width pixels of it, so the file's width
// must not exceed the world's.
RowCallback OutOfWorld(const standin::World& world, FileDepth depth) {
    RowCallback read;
    WithPixelType(world.depth(), [&](auto pixel) {
        using Pixel = decltype(pixel);
        WithSampleType(depth, [&](auto sample) {
            using Sample = decltype(sample);
            SampleMap<ChannelOf<Pixel>, Sample> map(FullScaleOf(world.depth()),
                                                    FullScaleOf(depth));
            read = [&world, map = std::move(map)](int y, const FileRow& row) {
                const Pixel* in = WorldRow<Pixel>(world, y);
                Sample* rgba = row.As<Sample>();
                for (int x = 0; x < row.width; ++x, rgba += 4) {
                    rgba[0] = map(in[x].red);
                    rgba[1] = map(in[x].green);
                    rgba[2] = map(in[x].blue);
                    rgba[3] = map(in[x].alpha);
                }
            };
        });
    });
    return read;
}
