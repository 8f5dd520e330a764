// The call log that tests of the DFT's callers read: every call of the five operations, in order,
// with its arguments, and nothing while not recording.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"

using namespace dfttest;
using starfilter::dft::DftCall;
using starfilter::dft::DftOp;

namespace {

TEST(DftCallLog, RecordsEveryCallWithItsArgumentsInOrder) {
  const int W = 48, H = 80;
  Plane p = randomPlane(W, H, 301), k = randomPlane(W, H, 302), wide = randomPlane(W + 2, H, 303);
  Ipp8u buffer[16];
  IppiDFTSpec_R_32f* s = nullptr;
  ippiDFTFree_R_32f(nullptr);  // before recording: not logged
  starfilter::dft::startCallLog();
  ippiDFTInitAlloc_R_32f(&s, IppiSize{W, H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
  ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, s, nullptr);
  ippiDFTFwd_RToPack_32f_C1IR(k.data(), 4 * W, s, buffer);
  ippiMulPack_32f_C1IR(wide.data(), 4 * W + 8, p.data(), 4 * W, IppiSize{W, H});
  ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W - 4, s, nullptr);
  ippiDFTFree_R_32f(s);
  ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, s, nullptr);  // a freed DFT spec
  starfilter::dft::stopCallLog();
  ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, nullptr, nullptr);  // after recording: not logged

  const std::vector<DftCall> log = starfilter::dft::callLog();
  ASSERT_EQ(log.size(), 7u);
  const auto sizeIs = [](IppiSize a, int w, int h) { return a.width == w && a.height == h; };
  EXPECT_EQ(log[0].op, DftOp::InitAlloc);
  EXPECT_EQ(log[0].spec, s);
  EXPECT_TRUE(sizeIs(log[0].size, W, H));
  EXPECT_EQ(log[0].flag, IPP_FFT_DIV_INV_BY_N);
  EXPECT_EQ(log[0].hint, ippAlgHintFast);
  struct Transform {
    std::size_t at;  // index in the log
    DftOp op;
    const float* plane;
    int step;
    bool nullBuffer;
    int specW, specH;
    IppStatus status;
  };
  const Transform transforms[] = {
      {1, DftOp::Forward, p.data(), 4 * W, true, W, H, ippStsNoErr},
      {2, DftOp::Forward, k.data(), 4 * W, false, W, H, ippStsNoErr},
      {4, DftOp::Inverse, p.data(), 4 * W - 4, true, W, H, ippStsStepErr},
      {6, DftOp::Inverse, p.data(), 4 * W, true, 0, 0, ippStsContextMatchErr},
  };
  for (const Transform& e : transforms) {
    const DftCall& c = log[e.at];
    EXPECT_EQ(c.op, e.op) << e.at;
    EXPECT_EQ(c.srcDst, e.plane) << e.at;
    EXPECT_EQ(c.spec, s) << e.at;
    EXPECT_EQ(c.srcDstStep, e.step) << e.at;
    EXPECT_EQ(c.nullBuffer, e.nullBuffer) << e.at;
    EXPECT_TRUE(sizeIs(c.specSize, e.specW, e.specH)) << e.at;
    EXPECT_EQ(c.status, e.status) << e.at;
  }
  EXPECT_EQ(log[3].op, DftOp::MulPack);
  EXPECT_EQ(log[3].src, wide.data());
  EXPECT_EQ(log[3].srcDst, p.data());
  EXPECT_EQ(log[3].srcStep, 4 * W + 8);
  EXPECT_EQ(log[3].srcDstStep, 4 * W);
  EXPECT_TRUE(sizeIs(log[3].size, W, H));
  EXPECT_EQ(log[5].op, DftOp::Free);
  EXPECT_EQ(log[5].spec, s);
  EXPECT_EQ(log[5].status, ippStsNoErr);

  starfilter::dft::startCallLog();
  EXPECT_TRUE(starfilter::dft::callLog().empty());
  starfilter::dft::stopCallLog();
}

}  // namespace
