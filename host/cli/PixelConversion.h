// Sample conversions between files and host worlds. Every integer scale change rounds to nearest;
// float goes to integers clamped to 0..1 first.
#pragma once

#include <cstdint>

#include "host/cli/Image.h"

// Full scale of a file's integer samples (255 or 65535); 0 for float.
std::uint32_t FullScaleOf(FileDepth depth);
// Full scale of a world's integer channels (255, or 32768 for 16 bpc); 0 for float.
std::uint32_t FullScaleOf(WorldDepth depth);

// round(v × to / from) for an integer v in 0..from; larger v counts as from.
std::uint32_t RescaleRounded(std::uint32_t v, std::uint32_t from, std::uint32_t to);
// round(clamp(f, 0, 1) × to); NaN counts as 0.
std::uint32_t QuantizeUnit(float f, std::uint32_t to);

// One sample from `from` units into `to` units (0 meaning float on either side).
float ConvertSample(float v, std::uint32_t from, std::uint32_t to);

// A file image in the given world depth. Throws ImageError when the world would not fit in memory.
WorldImage ToWorld(const Image& image, WorldDepth depth);
// A world back into file samples of the given depth.
Image FromWorld(const WorldImage& world, FileDepth depth);
