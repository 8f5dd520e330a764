// Whole renders with almost no memory left, in child processes: wherever the limit falls in the
// render's working set, the command either renders the frame or returns out of memory with the
// output untouched; nothing it calls may end the process (FFTW aborts when an allocation of its own
// fails).
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "effect/render/RenderSizes.h"
#include "host/HostStandIn.h"
#include "platform/dft/DftTuning.h"
#include "tests/reliability/LittleMemory.h"
#include "tests/reliability/WorldBytes.h"

namespace reliability {
namespace {

// Child exit codes besides the command's result.
constexpr int kWrongOutput = 100;     // the output is not what the result says
constexpr int kHostOutOfMemory = 101;  // the host stand-in itself could not allocate

// A coarse sweep across the whole working set (the DFT spec, the effect buffer, a plane and a
// kernel) and a fine one across the DFT spec's creation, where FFTW's planner allocates.
TEST(AddressSpace, EveryLimitRendersTheFrameOrReturnsOutOfMemory) {
    if (!littlememory::kLimitsWork) GTEST_SKIP() << littlememory::kSanitizerSkip;
    constexpr A_long w = 1000, h = 1000;
    EffectHost host(standin::PixelDepth::k8, w, h);
    ASSERT_EQ(host.RenderFrame(), PF_Err_NONE);
    const std::vector<unsigned char> rendered = PixelBytes(host.output());
    host.output().Fill({10, 20, 30, 40});
    const std::vector<unsigned char> untouched = PixelBytes(host.output());
    starfilter::dft::forgetWisdom();  // so that every child plans the transforms anew

    const RenderSizes s = ComputeRenderSizes(w, h);
    const long working = 12L * w * h + 8L * s.W * s.H;
    std::vector<long> limits;
    for (long extra = 0; extra < working + (8L << 20); extra += 1L << 20) limits.push_back(extra);
    for (long extra = 0; extra < (6L << 20); extra += 16L << 10) limits.push_back(extra);
    int made = 0, refused = 0;
    for (long extra : limits) {
        SCOPED_TRACE(std::to_string(extra) + " bytes left");
        const int status = littlememory::RunWithLittleMemory(extra, [&] {
            PF_Err err = PF_Err_NONE;
            try {
                err = host.SmartRender();
            } catch (const std::bad_alloc&) {
                return kHostOutOfMemory;
            }
            return PixelsAre(host.output(), err == PF_Err_NONE ? rendered : untouched) ? err : kWrongOutput;
        });
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        const int err = WEXITSTATUS(status);
        ASSERT_TRUE(err == PF_Err_NONE || err == PF_Err_OUT_OF_MEMORY || err == kHostOutOfMemory)
            << "exit status " << err;
        made += err == PF_Err_NONE;
        refused += err == PF_Err_OUT_OF_MEMORY;
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace reliability
