// Samples between files and host worlds. Every integer scale change rounds to nearest; float
// goes to integers clamped to 0..1 first, and integers to float as v / full scale.
#pragma once

#include <cstdint>

#include "host/HostStandIn.h"
#include "host/cli/Image.h"

// Full scale of a file's integer samples (255 or 65535); 0 for float.
std::uint32_t FullScaleOf(FileDepth depth);
// Full scale of a world's integer channels as the host runs them; 0 for float.
std::uint32_t FullScaleOf(standin::PixelDepth depth);

// round(v × to / from) for an integer v in 0..from; larger v counts as from.
std::uint32_t RescaleRounded(std::uint32_t v, std::uint32_t from, std::uint32_t to);
// round(clamp(f, 0, 1) × to); NaN counts as 0.
std::uint32_t QuantizeUnit(float f, std::uint32_t to);

// The host's downsampling: of `from` positions, position i of `to` takes the one under its
// centre, floor((2i + 1) × from / (2 × to)), so values stay exactly as stored (a saturated light
// stays saturated).
int SampledPosition(int i, int to, int from);

// Calls f with a value of the sample type of `depth`: std::uint8_t, std::uint16_t or float.
template <class F>
void WithSampleType(FileDepth depth, F&& f) {
    switch (depth) {
        case FileDepth::k8: f(std::uint8_t{}); break;
        case FileDepth::k16: f(std::uint16_t{}); break;
        case FileDepth::kFloat: f(float{}); break;
    }
}

// A reader's callback filling `world` as the host hands a layer over, from the rows of a file
// at least the world's size: each world pixel takes the file pixel at its sampled position.
RowCallback IntoWorld(standin::World& world, const ImageInfo& file);

// A writer's callback filling rows of its depth from `world`, which must outlive it.
RowCallback OutOfWorld(const standin::World& world, FileDepth depth);
