// The calls a whole render makes of the DFT, recorded at 1920 × 1080.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "effect/render/StarRenderer.h"
#include "effect/render/WorkBuffer.h"
#include "platform/dft/DftTuning.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using starfilter::dft::DftCall;
using starfilter::dft::DftOp;

// Logs every DFT call of one full 8 bpc render. A std::bad_alloc from the pipeline is swallowed so
// that a render stopped by a failed allocation still yields the calls it made; stopCallLog runs in
// both cases before the log is read.
std::vector<DftCall> RecordRender(PF_LayerDef* input, PF_LayerDef* output) {
    starfilter::dft::startCallLog();
    try {
        RunStarPipeline(input, output, k8);
    } catch (const std::bad_alloc&) {
    }
    starfilter::dft::stopCallLog();
    return starfilter::dft::callLog();
}

bool Is(const IppiSize& size, int width, int height) { return size.width == width && size.height == height; }

// 1920 × 1080 convolves at 3008 × 2160 (m = 1080): rows of 12,032 bytes. The input's own size
// plays no part.
TEST(DftCalls, OneSpecThenPerChannelTwoForwardsAProductAndAnInverse) {
    RestoreDefaultRenderSettings();
    TestWorld<PF_Pixel8> in(64, 32), out(1920, 1080);
    in.Fill(PF_Pixel8{255, 255, 255, 255});
    const std::vector<DftCall> calls = RecordRender(in.world(), out.world());

    // One InitAlloc, three channels of four calls, one Free: 14 entries.
    ASSERT_EQ(calls.size(), 1u + 3 * 4 + 1) << "a spec, four calls per channel, the release";
    const DftCall& init = calls.front();
    EXPECT_TRUE(init.op == DftOp::InitAlloc && Is(init.size, 3008, 2160) && init.flag == 2 && init.hint == 1 &&
                init.spec != nullptr);
    EXPECT_TRUE(calls.back().op == DftOp::Free && calls.back().spec == init.spec);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // Channel c's calls start at 1 + 4c, that is at 1, 5 and 9; the last ends at 12, leaving
        // 13 for the Free.
        const DftCall* pass = &calls[1 + 4 * c];
        const DftCall &plane = pass[0], &kernel = pass[1], &product = pass[2], &inverse = pass[3];
        ASSERT_TRUE(plane.op == DftOp::Forward && kernel.op == DftOp::Forward && product.op == DftOp::MulPack &&
                    inverse.op == DftOp::Inverse);
        EXPECT_TRUE(product.src == kernel.srcDst && product.srcDst == plane.srcDst && inverse.srcDst == plane.srcDst)
            << "the kernel's spectrum multiplies the plane's, which is transformed back";
        // A 12,032-byte row is 3008 floats of 4 bytes, the same step for the product's source and
        // destination.
        EXPECT_TRUE(Is(product.size, 3008, 2160) && product.srcStep == 12032 && product.srcDstStep == 12032);
        for (const DftCall* transform : {&plane, &kernel, &inverse}) {
            // Each transform uses the one spec from InitAlloc and passes no work buffer of its
            // own.
            EXPECT_TRUE(transform->spec == init.spec && transform->srcDstStep == 12032 && transform->nullBuffer);
            EXPECT_TRUE(Is(transform->specSize, 3008, 2160));
        }
    }

    // The spec comes before any buffer: when the first allocation fails, it is all there was.
    FailNthWorkBufferAllocation(1);
    const std::vector<DftCall> failed = RecordRender(in.world(), out.world());
    FailNthWorkBufferAllocation(0);
    // Just two entries: the spec was made and released, and no transform ran.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_TRUE(failed[0].op == DftOp::InitAlloc && Is(failed[0].size, 3008, 2160) && failed[1].op == DftOp::Free);
}

}  // namespace
