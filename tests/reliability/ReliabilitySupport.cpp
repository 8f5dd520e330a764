/*
 * Helpers shared by the reliability tests. They read a world's pixels without padding, put the
 * renderer's globals back to the effect's defaults, and build a host whose input and output are
 * painted with known patterns. EffectHost resets the globals before setup so that every test
 * starts from the same state.
 */
#include "tests/reliability/ReliabilitySupport.h"

#include <gtest/gtest.h>

#include "effect/render/RenderSettings.h"
#include "effect/render/WorkBuffer.h"

namespace reliability {

std::vector<unsigned char> PixelBytes(const standin::World& world) {
    const PF_LayerDef& def = *world.def();
    // Only width × bytes per pixel are copied from each row. The step between rows is rowbytes,
    // which is negative for bottom-up worlds, so the rows come out in y order.
    const long packed = static_cast<long>(def.width) * standin::TraitsOf(world.depth()).bytes_per_pixel;
    std::vector<unsigned char> bytes;
    for (A_long y = 0; y < def.height; ++y) {
        const auto* row = static_cast<const unsigned char*>(def.data) + static_cast<long>(y) * def.rowbytes;
        bytes.insert(bytes.end(), row, row + packed);
    }
    return bytes;
}

void ResetRendererState() {
    g_Type = 2;
    g_BlendOriginal = g_BlendEffect = 1.0f;
    g_Boost = 0.1f;
    // This is computed in double and then rounded to float: 5 / 50.1.
    g_Power = static_cast<float>(5.0 / (50.0 + static_cast<double>(0.1f)));
    g_Cutoff = 0.7f;
    g_Angle = 23.0f;
    g_fFrequency = 1.5f;
    g_fSaturation = 1.06f;
    g_RMul = g_GMul = g_BMul = 1.0f;
    g_Alpha = 1;
    g_Aspect = 1.0f;
    g_XOffset = g_YOffset = 0;
    FailNthWorkBufferAllocation(0);
}

standin::LayerSettings SmallLayer(standin::PixelDepth depth) {
    standin::LayerSettings layer;
    layer.width = 24;
    layer.height = 16;
    layer.depth = depth;
    // The negative rowbytes makes the output run bottom-up, with 8 padding bytes per row. For
    // 8-bit pixels that gives -(24 × 4 + 8) = -104.
    layer.output_rowbytes = -static_cast<A_long>(24 * standin::TraitsOf(depth).bytes_per_pixel + 8);
    return layer;
}

// The globals are reset before GlobalSetup and ParamsSetup. Pixels where (x + y) % 5 == 0 get full
// green as highlights, and all other pixels get a third. The call log is cleared last so that test
// counts start from zero.
EffectHost::EffectHost(const standin::LayerSettings& layer) : host(&EntryPointFunc, layer) {
    ResetRendererState();
    EXPECT_EQ(host.GlobalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.ParamsSetup(), PF_Err_NONE);
    const double white = standin::TraitsOf(layer.depth).white;
    for (A_long y = 0; y < host.input().height(); ++y)
        for (A_long x = 0; x < host.input().width(); ++x)
            host.input().SetPixel(x, y, {white, (x + y) % 5 == 0 ? white : white / 3, white / 2, white / 4});
    host.output().Fill({white / 7, white / 6, white / 5, white / 4});
    host.ClearCalls();
}

}  // namespace reliability
