// The effect's commands and its pipeline run in this process, through the host stand-in, on small
// frames: frames past the 32-bit bounds, allocations failing mid-render, settings far outside their
// ranges and the faults the fuzzers found. Run under the undefined-behaviour sanitizer this also
// proves that none of the settings' conversions and products is undefined.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "effect/ZuravoVadev.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/StarKernel.h"
#include "effect/render/StarRenderer.h"
#include "effect/render/WorkBuffer.h"
#include "host/HostStandIn.h"
#include "platform/dft/DftTuning.h"
#include "tests/reliability/WorldBytes.h"

namespace reliability {
namespace {

using standin::Callback;
using standin::CallRecord;
using standin::PixelDepth;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr PixelDepth kDepths[] = {PixelDepth::k8, PixelDepth::k16, PixelDepth::kFloat};
// The effect buffer, then a plane and a kernel for each of the three channels.
constexpr std::size_t kAllocationsPerRender = 7;

// The render command with the output world claiming `w` × `h` over its buffer and allocation `failing`
// of the render failing (0: none). However it ends, nothing is left allocated and the suites are
// released before the parameters are checked in; a failure leaves the output as the host gave it.
void RenderCommand(PixelDepth depth, A_long w, A_long h, std::size_t failing, PF_Err expected,
                   std::size_t allocations) {
    EffectHost host(depth);
    ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
    host.ClearCalls();
    ResetWorkBufferCounters();
    const std::vector<unsigned char> before = PixelBytes(host.output());
    PF_LayerDef& claimed = *host.output().def();
    const PF_LayerDef real = claimed;
    claimed.width = w;
    claimed.height = h;
    FailNthWorkBufferAllocation(failing);

    EXPECT_EQ(host.SmartRender(), expected);
    FailNthWorkBufferAllocation(0);
    claimed = real;
    EXPECT_EQ(GetWorkBufferCounters().allocated, allocations);
    EXPECT_EQ(GetWorkBufferCounters().live, 0u);
    EXPECT_EQ(PixelBytes(host.output()) == before, expected != PF_Err_NONE);
    EXPECT_TRUE(host.output().PaddingUntouched());
    EXPECT_EQ(host.CountOf(Callback::kReleaseSuite), 2);
    EXPECT_EQ(host.CountOf(Callback::kCheckinParam), 11);
    const auto is = [](Callback callback) { return [=](const CallRecord& c) { return c.callback == callback; }; };
    const auto firstCheckin = std::find_if(host.calls().begin(), host.calls().end(), is(Callback::kCheckinParam));
    EXPECT_TRUE(std::none_of(firstCheckin, host.calls().end(), is(Callback::kReleaseSuite)));
}

// A plane of 4·W·H bytes and the effect buffer of 12·w·h bytes must both stay below 2^31; past them
// the frame is refused before anything is allocated or written.
TEST(Limits, AFramePastThe32BitBoundsIsRefused) {
    const std::tuple<const char*, A_long, A_long> rows[] = {
        {"one past the largest square, 11584", 11585, 11585},
        {"effect buffer past 2^31 while its plane fits (178 rows fit)", 1000000, 179},
        {"tall frame, effect buffer past 2^31", 179, 1000000},
        {"w·h overflows 32 bits", 46341, 46341},
        {"w·h wraps to exactly 0 in 32 bits", 65536, 65536},
        {"padded width overflows 32 bits", INT_MAX, 1},
        {"padded height overflows 32 bits", 1, INT_MAX},
    };
    for (const auto& [name, w, h] : rows) {
        SCOPED_TRACE(name);
        RenderCommand(PixelDepth::k8, w, h, 0, PF_Err_OUT_OF_MEMORY, 0);
    }
}

// Every allocation in turn, and one past the last: that render succeeds, having made all seven.
TEST(AllocationFault, EveryAllocationOfARenderFailingEndsTheCommandCleanly) {
    for (PixelDepth depth : kDepths) {
        for (std::size_t n = 1; n <= kAllocationsPerRender + 1; ++n) {
            SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)) + ", allocation " + std::to_string(n));
            RenderCommand(depth, 24, 16, n, n <= kAllocationsPerRender ? PF_Err_OUT_OF_MEMORY : PF_Err_NONE, n - 1);
        }
    }
}

// The DFT spec is made before any buffer: when its memory cannot be had, the command fails as a
// buffer allocation does, with nothing allocated and nothing written.
TEST(AllocationFault, ADftSpecThatCannotBeMadeEndsTheCommandCleanly) {
    for (PixelDepth depth : kDepths) {
        SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)));
        starfilter::dft::tuning().failingCreations = 1;
        RenderCommand(depth, 24, 16, 0, PF_Err_OUT_OF_MEMORY, 0);
        EXPECT_EQ(starfilter::dft::tuning().failingCreations, 0);
    }
}

// Parameter values that no slider gives, popups out of their ranges and a pixel aspect with no
// denominator still make a frame.
TEST(Settings, CommandsRenderArbitraryParameterValues) {
    for (double value : {double(kNaN), double(kInf), -double(kInf), 1e300, -1e300, 4e9}) {
        for (PixelDepth depth : kDepths) {
            SCOPED_TRACE("every slider at " + std::to_string(value));
            EffectHost host(depth);
            for (PF_ParamIndex index = STAR_SOURCE_BLEND; index <= STAR_COLOR_SHIFT; ++index)
                host.SetFloat(index, value);
            host.SetPopup(STAR_TYPE, INT_MIN);
            host.SetPopup(STAR_ALPHA, INT_MIN);
            host.in_data().pixel_aspect_ratio = PF_RationalScale{INT_MIN, 0};
            EXPECT_EQ(host.RenderFrame(), PF_Err_NONE);
            EXPECT_TRUE(host.output().PaddingUntouched());
            EXPECT_EQ(GetWorkBufferCounters().live, 0u);
        }
    }
}

// A 10 × 7 frame of full-scale highlights among mid tones through the pipeline, with the settings as
// `change` leaves them; the output's rows run bottom-up with padding.
std::vector<unsigned char> Render(PixelDepth depth, const std::function<void()>& change) {
    RestoreDefaultRenderSettings();
    const standin::DepthTraits& traits = standin::TraitsOf(depth);
    const double white = traits.white;
    standin::World input(10, 7, depth), output(10, 7, depth, -12 * traits.bytes_per_pixel);
    for (A_long y = 0; y < 7; ++y)
        for (A_long x = 0; x < 10; ++x)
            input.SetPixel(x, y, {white / 2, (x * y) % 4 == 1 ? white : white / 3, white / 2, (x + y) % 3 ? white : 0});
    change();
    RunStarPipeline(input.def(), output.def(), traits.format);
    EXPECT_EQ(GetWorkBufferCounters().live, 0u);
    EXPECT_TRUE(output.PaddingUntouched());
    for (A_long y = 0; depth == PixelDepth::k16 && y < 7; ++y)
        for (A_long x = 0; x < 10; ++x)
            for (int c = 1; c < 4; ++c) EXPECT_LE(output.GetPixel(x, y)[c], 32767.0);
    return PixelBytes(output);
}

// Each row: a setting, the one it amounts to, and whether that holds for the integer formats only.
TEST(Settings, OutOfRangeSettingsAmountToTheirDefinedEquivalents) {
    const auto noColour = [] { g_RMul = g_GMul = g_BMul = 0.0f; };
    using Change = std::function<void()>;
    const std::tuple<const char*, Change, Change, bool> rows[] = {
        {"boost NaN gives no bonus", [] { g_Boost = kNaN; }, [] { g_Boost = 0.0f; }, true},
        {"boost +inf saturates the bonus", [] { g_Boost = kInf; }, [] { g_Boost = 1e30f; }, true},
        {"boost -inf saturates the bonus", [] { g_Boost = -kInf; }, [] { g_Boost = -1e30f; }, true},
        {"type 0 draws no ray", [] { g_Type = 0; }, noColour, false},
        {"type 13 draws no ray", [] { g_Type = 13; }, noColour, false},
        {"type INT_MIN draws no ray", [] { g_Type = INT_MIN; }, noColour, false},
        {"type INT_MAX draws no ray", [] { g_Type = INT_MAX; }, noColour, false},
        {"alpha INT_MIN is opaque", [] { g_Alpha = INT_MIN; }, [] { g_Alpha = 1; }, false},
        {"angle NaN puts every end point on the centre", [] { g_Angle = kNaN; }, [] { g_Angle = kInf; }, false},
        {"input offset INT_MAX lies outside like any offset past the planes",
         [] { g_XOffset = g_YOffset = INT_MAX; }, [] { g_XOffset = g_YOffset = 1000; }, false},
        {"input offset INT_MIN lies outside like any offset before the frame",
         [] { g_XOffset = g_YOffset = INT_MIN; }, [] { g_XOffset = g_YOffset = -1000; }, false},
    };
    for (const auto& [name, setting, sameAs, integerFormatsOnly] : rows) {
        for (PixelDepth depth : kDepths) {
            if (integerFormatsOnly && depth == PixelDepth::kFloat) continue;
            SCOPED_TRACE(std::string(name) + ", depth " + std::to_string(static_cast<int>(depth)));
            EXPECT_EQ(Render(depth, setting), Render(depth, sameAs));
        }
    }
}

TEST(Settings, EveryFloatSettingAtEveryNonFiniteOrExtremeValueRenders) {
    float* const settings[] = {&g_BlendOriginal, &g_BlendEffect, &g_Boost,       &g_Power, &g_Cutoff,
                               &g_Angle,         &g_fFrequency,  &g_fSaturation, &g_RMul,  &g_Aspect};
    for (std::size_t s = 0; s < std::size(settings); ++s)
        for (float value : {kNaN, kInf, -kInf, 3e38f, -3e38f, 0.0f, -1.0f, 1e-45f})
            for (PixelDepth depth : kDepths) {
                SCOPED_TRACE("setting " + std::to_string(s) + " = " + std::to_string(value));
                Render(depth, [&] { *settings[s] = value; });
            }
}

std::vector<float> StreakKernel(float aspect) {
    RestoreDefaultRenderSettings();
    power = g_Power;
    g_Type = 1;  // "Streak"
    g_Angle = 45.0f;
    g_Aspect = aspect;
    constexpr int W = 32, H = 32, m = 8;
    const WorkBuffer kernel = BuildStarKernel(0, W, H, m, 400.0f / m);
    return std::vector<float>(kernel.get(), kernel.get() + W * H);
}

// Found by fuzzing: a pixel aspect of 2^31 / 1 from the host made every ray that is not horizontal
// 2^24 rows long, a render of minutes. Rays now reach at most 64 plane heights, 2048 rows on this
// 32-row plane: rays of 8 at 45 degrees get there from an aspect of about 362 on, and every larger
// finite aspect draws the same kernel. An infinite one makes the colour of the centre column not a
// number, which draws nothing there.
TEST(Regression, ABoundlessPixelAspectDrawsTheRaysOfTheLongestReach) {
    const std::vector<float> longest = StreakKernel(400.0f);
    EXPECT_NE(longest, StreakKernel(300.0f));
    for (float aspect : {2147483648.0f, 1e30f}) EXPECT_EQ(StreakKernel(aspect), longest) << "aspect " << aspect;
    for (float v : StreakKernel(kInf)) ASSERT_TRUE(std::isfinite(v));
}

// Found by fuzzing: a world without columns has no buffer; building one handed memset a null pointer.
TEST(Regression, StandInWorldWithoutColumns) {
    for (PixelDepth depth : {PixelDepth::k8, PixelDepth::kFloat}) {
        const standin::World world(0, 3, depth, 0);
        EXPECT_TRUE(world.PaddingUntouched());
    }
}

}  // namespace
}  // namespace reliability
