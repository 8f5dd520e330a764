// The effect's commands run in this process through the host stand-in, with small frames.
#pragma once

#include <vector>

#include "effect/ZuravoVadev.h"
#include "host/HostStandIn.h"

namespace reliability {

// The pixel bytes of a world, row by row, without its row padding.
std::vector<unsigned char> PixelBytes(const standin::World& world);

// The parameters' defaults and no input offset, as a freshly loaded effect has them.
void ResetRendererState();

standin::LayerSettings SmallLayer(standin::PixelDepth depth = standin::PixelDepth::k8);

// A host with the parameters registered, an input full of highlights, an output painted with a
// marker and an empty call log.
struct EffectHost {
    explicit EffectHost(const standin::LayerSettings& layer = SmallLayer());
    standin::HostStandIn host;
};

}  // namespace reliability
