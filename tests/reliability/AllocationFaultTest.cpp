// An allocation that fails at any point of a render ends the command cleanly: out of memory, no
// buffer left behind, the output as the host gave it, the suites released and the parameters
// checked in, in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "effect/render/StarRenderer.h"
#include "effect/render/WorkBuffer.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using standin::Callback;
using standin::CallRecord;
using standin::PixelDepth;

// The effect buffer, then a plane and a kernel for each of the three channels.
constexpr std::size_t kAllocationsPerRender = 7;

// Gives the position of the first matching call, or calls.size() when none matches.
std::size_t IndexOfFirst(const std::vector<CallRecord>& calls, Callback callback) {
    const auto found = std::find_if(calls.begin(), calls.end(), [&](const CallRecord& c) { return c.callback == callback; });
    return static_cast<std::size_t>(found - calls.begin());
}

// rend() minus the found reverse iterator counts the calls up to and including the match, so
// subtracting one gives its forward position. With no match the count is 0, and the unsigned
// result wraps to the largest size_t.
std::size_t IndexOfLast(const std::vector<CallRecord>& calls, Callback callback) {
    const auto found = std::find_if(calls.rbegin(), calls.rend(), [&](const CallRecord& c) { return c.callback == callback; });
    return static_cast<std::size_t>(calls.rend() - found) - 1;
}

// For each depth, each of the seven work-buffer allocations fails in turn, after a successful
// pre-render.
TEST(AllocationFault, EveryAllocationOfARenderFailingEndsTheCommandCleanly) {
    for (PixelDepth depth : {PixelDepth::k8, PixelDepth::k16, PixelDepth::kFloat}) {
        for (std::size_t n = 1; n <= kAllocationsPerRender; ++n) {
            SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)) + ", allocation " + std::to_string(n));
            EffectHost effect(SmallLayer(depth));
            standin::HostStandIn& host = effect.host;
            ASSERT_EQ(host.SmartPreRender(), PF_Err_NONE);
            const std::vector<unsigned char> before = PixelBytes(host.output());
            host.ClearCalls();
            ResetWorkBufferCounters();
            FailNthWorkBufferAllocation(n);

            EXPECT_EQ(host.SmartRender(), PF_Err_OUT_OF_MEMORY);
            // 0 disarms the fault, so nothing allocated after this command is refused.
            FailNthWorkBufferAllocation(0);

            const WorkBufferCounters counters = GetWorkBufferCounters();
            // The failing allocation is not counted, so n - 1 succeeded before it, and all of them
            // were freed again.
            EXPECT_EQ(counters.allocated, n - 1);
            EXPECT_EQ(counters.live, 0u);
            EXPECT_EQ(PixelBytes(host.output()), before);
            EXPECT_TRUE(host.output().PaddingUntouched());

            const std::vector<CallRecord> releases = host.CallsOf(Callback::kReleaseSuite);
            // There are exactly two releases, World then Param Utils, even when the render stopped
            // at its first buffer.
            ASSERT_EQ(releases.size(), 2u);
            EXPECT_EQ(releases[0].suite_name, "PF World Suite");
            EXPECT_EQ(releases[1].suite_name, "PF Param Utils Suite");
            const std::vector<CallRecord> checkins = host.CallsOf(Callback::kCheckinParam);
            ASSERT_EQ(checkins.size(), 11u);
            for (int i = 0; i < 11; ++i) EXPECT_EQ(checkins[static_cast<std::size_t>(i)].resolved_index, i + 1);
            EXPECT_LT(IndexOfLast(host.calls(), Callback::kReleaseSuite), IndexOfFirst(host.calls(), Callback::kCheckinParam));
        }
    }
}

// Arming the fault one past the last allocation lets all seven succeed and confirms the render
// asks for no more. At most three buffers are held at once.
TEST(AllocationFault, ARenderMakesExactlyItsSevenAllocations) {
    EffectHost effect;
    ASSERT_EQ(effect.host.SmartPreRender(), PF_Err_NONE);
    const std::vector<unsigned char> before = PixelBytes(effect.host.output());
    ResetWorkBufferCounters();
    FailNthWorkBufferAllocation(kAllocationsPerRender + 1);
    EXPECT_EQ(effect.host.SmartRender(), PF_Err_NONE);
    FailNthWorkBufferAllocation(0);
    EXPECT_EQ(GetWorkBufferCounters().allocated, kAllocationsPerRender);
    EXPECT_EQ(GetWorkBufferCounters().peakLive, 3u);
    EXPECT_NE(PixelBytes(effect.host.output()), before);
}

// The pipeline alone lets the failure out as std::bad_alloc, having released what it held.
TEST(AllocationFault, PipelineThrowsAndReleasesAtEveryAllocation) {
    // Calls RunStarPipeline directly with a 12 × 9 float input. The output's rows take twelve
    // 16-byte pixels plus 16 more bytes.
    for (std::size_t n = 1; n <= kAllocationsPerRender; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        ResetRendererState();
        standin::World input(12, 9, PixelDepth::kFloat), output(12, 9, PixelDepth::kFloat, 12 * 16 + 16);
        input.Fill({1, 1, 1, 1});
        const std::vector<unsigned char> before = PixelBytes(output);
        FailNthWorkBufferAllocation(n);
        EXPECT_THROW(RunStarPipeline(input.def(), output.def(), PF_PixelFormat_ARGB128), std::bad_alloc);
        FailNthWorkBufferAllocation(0);
        EXPECT_EQ(GetWorkBufferCounters().live, 0u);
        // The output bytes are compared as well, so the pipeline must give up before writing any
        // pixel.
        EXPECT_EQ(PixelBytes(output), before);
    }
}

}  // namespace
}  // namespace reliability
