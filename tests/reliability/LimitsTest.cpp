// Frames at and past the renderer's 32-bit bounds: a plane of 4·W·H bytes and the effect buffer of
// 12·w·h bytes must both stay below 2^31. A frame past them is refused before anything is
// allocated or written; the worlds here claim the size over a small buffer, so any write shows.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "effect/render/RenderSettings.h"
#include "effect/render/RenderSizes.h"
#include "effect/render/StarRenderer.h"
#include "effect/render/WorkBuffer.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using standin::Callback;
using standin::PixelDepth;

// One row of the table: a label that is printed on failure, the claimed width and height, and
// whether FrameFitsRenderLimits should accept that size.
struct FrameSize {
    const char* name;
    int w, h;
    bool fits;
};

// The thin rows bracket the effect buffer: 1000000 × 178 × 12 is 2,136,000,000, below 2^31, while
// 1000000 × 179 × 12 is 2,148,000,000, past it, though its plane of 4 × 179,000,000 bytes fits.
// 46341² is 2,147,488,281, past the int maximum, and 65536² is 2^32, which wraps to 0. Sizes of
// zero or below are expected to fit.
constexpr FrameSize kFrames[] = {
    {"largest square frame", 11584, 11584, true},
    {"one past the largest square", 11585, 11585, false},
    {"thin frame, effect buffer just below 2^31", 1000000, 178, true},
    {"thin frame, effect buffer past 2^31 while its plane fits", 1000000, 179, false},
    {"tall frame, effect buffer past 2^31", 179, 1000000, false},
    {"w·h overflows 32 bits", 46341, 46341, false},
    {"w·h wraps to exactly 0 in 32 bits", 65536, 65536, false},
    {"padded width overflows 32 bits", INT_MAX, 1, false},
    {"padded height overflows 32 bits", 1, INT_MAX, false},
    {"both sides at the int maximum", INT_MAX, INT_MAX, false},
    {"no columns: nothing to render", 0, 100, true},
    {"negative size: nothing to render", -5, 10, true},
};

// Only the predicate is checked here. Each row's name goes into the failure message.
TEST(Limits, FramesAgainstThe32BitBounds) {
    for (const FrameSize& frame : kFrames) {
        EXPECT_EQ(FrameFitsRenderLimits(frame.w, frame.h), frame.fits) << frame.name;
    }
}

// Each refused row is given to the pipeline through a 4 × 4 output whose header claims the row's
// size. Nothing may be allocated, g_TotalWidth must not move, and the output must keep its
// all-zero bytes.
TEST(Limits, PipelineLeavesAFramePastTheBoundsUntouched) {
    for (const FrameSize& frame : kFrames) {
        if (frame.fits) continue;
        SCOPED_TRACE(frame.name);
        // Reset on every pass so that settings from one row do not carry into the next.
        ResetRendererState();
        standin::World input(4, 4, PixelDepth::k8), output(4, 4, PixelDepth::k8);
        input.Fill({255, 255, 255, 255});
        output.def()->width = frame.w;
        output.def()->height = frame.h;
        const int widthBefore = g_TotalWidth;
        ResetWorkBufferCounters();
        RunStarPipeline(input.def(), output.def(), PF_PixelFormat_ARGB32);
        // The real size is restored before any read, or PixelBytes would walk the claimed rows far
        // past the 4 × 4 buffer.
        output.def()->width = output.def()->height = 4;
        EXPECT_EQ(GetWorkBufferCounters().allocated, 0u);
        EXPECT_EQ(g_TotalWidth, widthBefore);
        EXPECT_EQ(PixelBytes(output), std::vector<unsigned char>(4 * 4 * 4, 0));
    }
}

// Through the host, a refused size must make SmartRender answer out of memory. It must still
// release both suites and check in 11 parameters, while allocating nothing and leaving the pixels
// as they were.
TEST(Limits, SmartRenderAnswersOutOfMemoryForAFramePastTheBounds) {
    for (const FrameSize& frame : kFrames) {
        if (frame.fits) continue;
        SCOPED_TRACE(frame.name);
        EffectHost effect;
        standin::HostStandIn& host = effect.host;
        ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
        const std::vector<unsigned char> before = PixelBytes(host.output());
        PF_LayerDef& claimed = *host.output().def();
        const A_long width = claimed.width, height = claimed.height;
        claimed.width = frame.w;
        claimed.height = frame.h;
        // The call log is cleared after SmartPreRender so the counts below cover SmartRender
        // alone.
        host.ClearCalls();
        ResetWorkBufferCounters();

        EXPECT_EQ(host.SmartRender(), PF_Err_OUT_OF_MEMORY);
        // The real size is restored before the pixel comparison, for the same reason as in the
        // pipeline test.
        claimed.width = width;
        claimed.height = height;
        EXPECT_EQ(GetWorkBufferCounters().allocated, 0u);
        EXPECT_EQ(PixelBytes(host.output()), before);
        EXPECT_EQ(host.CountOf(Callback::kReleaseSuite), 2);
        EXPECT_EQ(host.CountOf(Callback::kCheckinParam), 11);
    }
}

}  // namespace
}  // namespace reliability
