// The call log that tests of the DFT's callers read: every call of the five operations, in order,
// with its arguments, and nothing while not recording.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"

#include <iterator>
#include <tuple>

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

  // Every field of every call, those an operation does not have left at zero.
  const IppiSize none{0, 0}, size{W, H};
  const DftCall expected[] = {
      // op, spec, srcDst, src, srcDstStep, srcStep, size, flag, hint, nullBuffer, specSize, status
      {DftOp::InitAlloc, s, nullptr, nullptr, 0, 0, size, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, false, none, ippStsNoErr},
      {DftOp::Forward, s, p.data(), nullptr, 4 * W, 0, none, 0, 0, true, size, ippStsNoErr},
      {DftOp::Forward, s, k.data(), nullptr, 4 * W, 0, none, 0, 0, false, size, ippStsNoErr},
      {DftOp::MulPack, nullptr, p.data(), wide.data(), 4 * W, 4 * W + 8, size, 0, 0, false, none, ippStsNoErr},
      {DftOp::Inverse, s, p.data(), nullptr, 4 * W - 4, 0, none, 0, 0, true, size, ippStsStepErr},
      {DftOp::Free, s, nullptr, nullptr, 0, 0, none, 0, 0, false, none, ippStsNoErr},
      {DftOp::Inverse, s, p.data(), nullptr, 4 * W, 0, none, 0, 0, true, none, ippStsContextMatchErr},  // freed
  };
  const auto fields = [](const DftCall& c) {
    return std::make_tuple(c.op, c.spec, c.srcDst, c.src, c.srcDstStep, c.srcStep, c.size.width, c.size.height,
                           c.flag, c.hint, c.nullBuffer, c.specSize.width, c.specSize.height, c.status);
  };
  const std::vector<DftCall> log = starfilter::dft::callLog();
  ASSERT_EQ(log.size(), std::size(expected));
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(fields(log[i]), fields(expected[i])) << "call " << i;

  starfilter::dft::startCallLog();
  EXPECT_TRUE(starfilter::dft::callLog().empty());
  starfilter::dft::stopCallLog();
}

}  // namespace
