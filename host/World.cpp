/*
 * Builds effect worlds over byte buffers they own, and converts channel values between each
 * format's units and doubles. The constructor sizes the buffer from the depth's bytes per pixel
 * and the row stride, and points def_.data at the first logical row. It also fills each row's
 * bytes past its pixels with a marker, so PaddingUntouched can later find writes beyond the width.
 * SetPixel, GetPixel and Fill all reach pixels through RowBytes, which steps by the signed
 * rowbytes, so bottom-up worlds need no special case. TraitsOf answers from the same depth table.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/HostStandIn.h"

namespace standin {

namespace {

const DepthTraits kDepthTraits[] = {
    {PixelDepth::k8, PF_PixelFormat_ARGB32, 4, 255.0, 8},
    {PixelDepth::k16, PF_PixelFormat_ARGB64, 8, 32768.0, 16},
    {PixelDepth::kFloat, PF_PixelFormat_ARGB128, 16, 1.0, 32},
};

// Written into every row's bytes past its last pixel, to catch writes beyond the width.
constexpr unsigned char kPaddingPattern = 0xA5;

template <typename Channel>
Channel ToChannel(double value, double highest) {
    // Clamping before rounding makes out-of-range input saturate. At 8 bits, 300 gives 255, -4
    // gives 0, and 127.5 rounds to 128.
    return static_cast<Channel>(std::lround(std::clamp(value, 0.0, highest)));
}

}  // namespace

const DepthTraits& TraitsOf(PixelDepth depth) {
    // Scans the three table entries in order, so a depth value outside the table falls through to
    // the throw.
    for (const DepthTraits& traits : kDepthTraits) {
        if (traits.depth == depth) {
            return traits;
        }
    }
    throw std::invalid_argument("unknown pixel depth");
}

PixelDepth OutputDepthFor(PixelDepth input_depth) { return input_depth; }

A_long DownsampledSize(A_long size, PF_RationalScale scale) {
    // The product is formed in unsigned arithmetic before the zero-denominator check, which
    // returns 0 instead of dividing. For example, size 100 with scale {1, 2} gives a product of
    // 100 and a result of 50.
    const A_u_long product = static_cast<A_u_long>(scale.num) * static_cast<A_u_long>(size);
    if (scale.den == 0) {
        return 0;
    }
    return static_cast<A_long>(product / scale.den);
}

World::World(A_long width, A_long height, PixelDepth depth, A_long rowbytes) : depth_(depth) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("world size must not be negative");
    }
    // Computed in long so that width times bytes per pixel is formed without A_long arithmetic.
    // For example, 10 float pixels need 160 bytes.
    const long packed = static_cast<long>(width) * TraitsOf(depth).bytes_per_pixel;
    if (rowbytes == 0) {
        rowbytes = static_cast<A_long>(packed);
    }
    // The stride is the magnitude of rowbytes, so a bottom-up world must hold a full row just as a
    // top-down one does.
    const long stride = std::labs(static_cast<long>(rowbytes));
    if (stride < packed) {
        throw std::invalid_argument("rowbytes does not hold a row");
    }
    // Packed rows have no padding to mark: one pass clears the pixels.
    const bool padded = stride > packed;
    buffer_.assign(static_cast<size_t>(stride) * static_cast<size_t>(height),
                   padded ? kPaddingPattern : 0);
    def_.width = width;
    def_.height = height;
    def_.rowbytes = rowbytes;
    def_.extent_hint = {0, 0, width, height};
    unsigned char* first = buffer_.data();
    if (rowbytes < 0 && height > 0) {
        // For bottom-up rows, data starts at the last stride block. With height 3 and stride 64,
        // data sits at offset 128. RowBytes(1) is then 128 - 64 = 64, and row 2 is at offset 0.
        first += static_cast<size_t>(stride) * static_cast<size_t>(height - 1);
    }
    def_.data = first;
    // A world without columns has no buffer, and memset may not be given its null data.
    for (A_long y = 0; padded && y < height && packed > 0; ++y) {
        // Only the pixel bytes of each row are zeroed, and the bytes from packed up to stride keep
        // the pattern.
        std::memset(RowBytes(y), 0, static_cast<size_t>(packed));
    }
}

unsigned char* World::RowBytes(A_long y) const {
    // Signed multiplication lets a negative rowbytes walk backward from the last buffer row.
    return static_cast<unsigned char*>(def_.data) + static_cast<long>(y) * def_.rowbytes;
}

void World::SetPixel(A_long x, A_long y, const std::array<double, 4>& argb) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        throw std::out_of_range("pixel outside the world");
    }
    switch (depth_) {
        case PixelDepth::k8: {
            // The typed Row cast is correct only because depth_ selects the matching pixel type in
            // this switch.
            PF_Pixel8& p = Row<PF_Pixel8>(y)[x];
            p = {ToChannel<A_u_char>(argb[0], 255), ToChannel<A_u_char>(argb[1], 255),
                 ToChannel<A_u_char>(argb[2], 255), ToChannel<A_u_char>(argb[3], 255)};
            break;
        }
        case PixelDepth::k16: {
            PF_Pixel16& p = Row<PF_Pixel16>(y)[x];
            p = {ToChannel<A_u_short>(argb[0], 65535), ToChannel<A_u_short>(argb[1], 65535),
                 ToChannel<A_u_short>(argb[2], 65535), ToChannel<A_u_short>(argb[3], 65535)};
            break;
        }
        case PixelDepth::kFloat: {
            PF_PixelFloat& p = Row<PF_PixelFloat>(y)[x];
            p = {static_cast<float>(argb[0]), static_cast<float>(argb[1]),
                 static_cast<float>(argb[2]), static_cast<float>(argb[3])};
            break;
        }
    }
}

std::array<double, 4> World::GetPixel(A_long x, A_long y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        throw std::out_of_range("pixel outside the world");
    }
    // Values come back in the format's raw units, unscaled. An 8-bit 255 reads as 255.0, not 1.0.
    const unsigned char* row = RowBytes(y);
    switch (depth_) {
        case PixelDepth::k8: {
            const PF_Pixel8& p = reinterpret_cast<const PF_Pixel8*>(row)[x];
            return {double(p.alpha), double(p.red), double(p.green), double(p.blue)};
        }
        case PixelDepth::k16: {
            const PF_Pixel16& p = reinterpret_cast<const PF_Pixel16*>(row)[x];
            return {double(p.alpha), double(p.red), double(p.green), double(p.blue)};
        }
        case PixelDepth::kFloat: {
            const PF_PixelFloat& p = reinterpret_cast<const PF_PixelFloat*>(row)[x];
            return {double(p.alpha), double(p.red), double(p.green), double(p.blue)};
        }
    }
    return {};
}

void World::Fill(const std::array<double, 4>& argb) {
    for (A_long y = 0; y < height(); ++y) {
        for (A_long x = 0; x < width(); ++x) {
            SetPixel(x, y, argb);
        }
    }
}

bool World::PaddingUntouched() const {
    // For a packed world, stride equals packed, so the inner loop never runs and the result is
    // true.
    const long packed = static_cast<long>(width()) * TraitsOf(depth_).bytes_per_pixel;
    const long stride = std::labs(static_cast<long>(def_.rowbytes));
    for (A_long y = 0; y < height(); ++y) {
        const unsigned char* row = RowBytes(y);
        for (long i = packed; i < stride; ++i) {
            if (row[i] != kPaddingPattern) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace standin
