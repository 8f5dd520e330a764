// Settings far outside their ranges, not-a-number and infinite ones included, give defined frames.
// Run under the undefined-behaviour sanitizer this also proves that none of their conversions and
// products is undefined; the equalities below pin down what each such setting amounts to.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "effect/render/StarKernel.h"
#include "effect/render/StarRenderer.h"
#include "effect/render/WorkBuffer.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using standin::PixelDepth;

// Non-finite values that the settings are pushed to.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr PixelDepth kDepths[] = {PixelDepth::k8, PixelDepth::k16, PixelDepth::kFloat};

// A 10 × 7 frame of full-scale highlights among mid tones, rendered with the settings as `change`
// leaves them; the output's rows run bottom-up with padding.
std::vector<unsigned char> Render(PixelDepth depth, const std::function<void()>& change) {
    ResetRendererState();
    const double white = standin::TraitsOf(depth).white;
    const int bpp = standin::TraitsOf(depth).bytes_per_pixel;
    // The output has two pixels of padding per row and runs bottom-up. For 8-bit pixels its
    // rowbytes is -(40 + 8) = -48.
    standin::World input(10, 7, depth), output(10, 7, depth, -(10 * bpp + 2 * bpp));
    for (A_long y = 0; y < 7; ++y)
        for (A_long x = 0; x < 10; ++x)
            input.SetPixel(x, y, {white / 2, (x * y) % 4 == 1 ? white : white / 3, white / 2, (x + y) % 3 ? white : 0});
    // The change is applied after the reset and before the render, so it is the only setting that
    // differs from the defaults.
    change();
    RunStarPipeline(input.def(), output.def(), standin::TraitsOf(depth).format);
    // Every work buffer taken by the render must have been freed by the time it returns.
    EXPECT_EQ(GetWorkBufferCounters().live, 0u);
    EXPECT_TRUE(output.PaddingUntouched());
    // At 16 bits, channels 1 to 3 must stay at or below 32767.
    if (depth == PixelDepth::k16) {
        for (A_long y = 0; y < 7; ++y)
            for (A_long x = 0; x < 10; ++x)
                for (int c = 1; c < 4; ++c) EXPECT_LE(output.GetPixel(x, y)[c], 32767.0);
    }
    return PixelBytes(output);
}

// An out-of-range setting paired with a defined setting that must give the same bytes. Rows marked
// integerFormatsOnly are skipped at float depth.
struct Equivalence {
    const char* name;
    std::function<void()> setting;
    std::function<void()> sameAs;
    bool integerFormatsOnly;
};

// For example, types 0, 13, INT_MIN and INT_MAX must each render as if every colour multiplier
// were zero.
const Equivalence kEquivalences[] = {
    {"boost NaN gives no bonus", [] { g_Boost = kNaN; }, [] { g_Boost = 0.0f; }, true},
    {"boost +inf saturates the bonus", [] { g_Boost = kInf; }, [] { g_Boost = 1e30f; }, true},
    {"boost -inf saturates the bonus", [] { g_Boost = -kInf; }, [] { g_Boost = -1e30f; }, true},
    {"type 0 draws no ray", [] { g_Type = 0; }, [] { g_RMul = g_GMul = g_BMul = 0.0f; }, false},
    {"type 13 draws no ray", [] { g_Type = 13; }, [] { g_RMul = g_GMul = g_BMul = 0.0f; }, false},
    {"type INT_MIN draws no ray", [] { g_Type = INT_MIN; }, [] { g_RMul = g_GMul = g_BMul = 0.0f; }, false},
    {"type INT_MAX draws no ray", [] { g_Type = INT_MAX; }, [] { g_RMul = g_GMul = g_BMul = 0.0f; }, false},
    {"alpha INT_MIN is opaque", [] { g_Alpha = INT_MIN; }, [] { g_Alpha = 1; }, false},
    {"angle NaN puts every end point on the centre", [] { g_Angle = kNaN; }, [] { g_Angle = kInf; }, false},
    {"input offset INT_MAX lies outside like any offset past the planes",
     [] { g_XOffset = INT_MAX; g_YOffset = INT_MAX; }, [] { g_XOffset = 1000; g_YOffset = 1000; }, false},
    {"input offset INT_MIN lies outside like any offset before the frame",
     [] { g_XOffset = INT_MIN; g_YOffset = INT_MIN; }, [] { g_XOffset = -1000; g_YOffset = -1000; }, false},
};

TEST(Settings, OutOfRangeSettingsAmountToTheirDefinedEquivalents) {
    for (const Equivalence& row : kEquivalences) {
        for (PixelDepth depth : kDepths) {
            if (row.integerFormatsOnly && depth == PixelDepth::kFloat) continue;
            SCOPED_TRACE(std::string(row.name) + ", depth " + std::to_string(static_cast<int>(depth)));
            // Two fresh renders are compared byte for byte at the same depth.
            EXPECT_EQ(Render(depth, row.setting), Render(depth, row.sameAs));
        }
    }
}

// There is no expected result here beyond Render's own checks: no live buffers and untouched
// padding. Ten settings, eight values and three depths make 240 renders, under the sanitizers when
// built with them.
TEST(Settings, EveryFloatSettingAtEveryNonFiniteValueRenders) {
    float* const settings[] = {&g_BlendOriginal, &g_BlendEffect, &g_Boost,      &g_Power, &g_Cutoff,
                               &g_Angle,         &g_fFrequency,  &g_fSaturation, &g_RMul,  &g_Aspect};
    // The values also cover the extremes of float range and the smallest denormal.
    const float values[] = {kNaN, kInf, -kInf, 3e38f, -3e38f, 0.0f, -1.0f, 1e-45f};
    for (std::size_t s = 0; s < std::size(settings); ++s) {
        for (float value : values) {
            for (PixelDepth depth : kDepths) {
                SCOPED_TRACE("setting " + std::to_string(s) + " = " + std::to_string(value));
                Render(depth, [&] { *settings[s] = value; });
            }
        }
    }
}

// An end point the settings make undefined lands on the centre; a boundless one stops at the
// kernel's reach, so every ray is finite.
TEST(Settings, RayEndPointsStayFinite) {
    // An angle and pixel aspect pair that is given to ListStarRays for every type.
    struct Row {
        const char* name;
        float angle, aspect;
    };
    const Row rows[] = {{"aspect NaN", 90, kNaN}, {"aspect +inf", 90, kInf}, {"aspect -inf", 45, -kInf},
                        {"angle NaN", kNaN, 1}, {"angle +inf", kInf, 1}, {"huge angle", 3e38f, 1}};
    for (const Row& row : rows) {
        // Types 1 to 12 are the ones that list rays.
        for (int type = 1; type <= 12; ++type) {
            const StarRays rays = ListStarRays(type, row.angle, row.aspect, 50);
            for (int i = 0; i < rays.count; ++i) {
                const StarRay& ray = rays.ray[static_cast<std::size_t>(i)];
                // Each coordinate of every end point must lie within kMaxRayReach. NaN fails this
                // comparison, so a NaN end point fails too.
                EXPECT_TRUE(std::abs(ray.x) <= kMaxRayReach && std::abs(ray.y) <= kMaxRayReach)
                    << row.name << ", type " << type << ", ray " << i;
            }
        }
    }
}

// The same through the commands: parameter values that no slider gives still make a frame.
TEST(Settings, CommandsRenderArbitraryParameterValues) {
    // These are doubles beyond float range, infinities, NaN, and a value past the int maximum.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e300, -1e300, 4e9};
    for (double value : values) {
        for (PixelDepth depth : kDepths) {
            SCOPED_TRACE("every slider at " + std::to_string(value));
            EffectHost effect(SmallLayer(depth));
            standin::HostStandIn& host = effect.host;
            // Every float slider from STAR_SOURCE_BLEND through STAR_COLOR_SHIFT gets the same
            // value, while both popups and the pixel aspect get INT_MIN, the aspect with a zero
            // denominator.
            for (PF_ParamIndex index = STAR_SOURCE_BLEND; index <= STAR_COLOR_SHIFT; ++index) host.SetFloat(index, value);
            host.SetPopup(STAR_TYPE, INT_MIN);
            host.SetPopup(STAR_ALPHA, INT_MIN);
            host.in_data().pixel_aspect_ratio = PF_RationalScale{INT_MIN, 0};
            // The frame must render without error, without writing into the padding, and without
            // leaking work buffers.
            EXPECT_EQ(host.RenderFrame(), PF_Err_NONE);
            EXPECT_TRUE(host.output().PaddingUntouched());
            EXPECT_EQ(GetWorkBufferCounters().live, 0u);
        }
    }
}

}  // namespace
}  // namespace reliability
