// Bad arguments: every operation returns an error status and leaves the buffers as they were.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"

#include <climits>

using namespace dfttest;

namespace {

// One refused creation: the size, the flag, and the status it must return.
struct CreateCase {
  const char* name;
  int W, H, flag;
  IppStatus expected;
};

// Widths must be positive and even. A buffer of 32768 × 16384 floats is exactly 2^31 bytes and is
// refused, so the buffer must stay below that size. 2 × INT_MAX must be caught before the byte
// count overflows. The flag must be exactly one of the two division bits.
const CreateCase kCreateCases[] = {
    {"zero_width", 0, 16, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"negative_height", 16, -1, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"odd_width", 15, 16, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"bytes_exactly_2_to_31", 32768, 16384, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"bytes_overflow_tall", 2, INT_MAX, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"flag_zero", 48, 80, 0, ippStsFftFlagErr},
    {"flag_two_bits", 48, 80, IPP_FFT_DIV_FWD_BY_N | IPP_FFT_DIV_INV_BY_N, ippStsFftFlagErr},
    {"flag_negative", 48, 80, -1, ippStsFftFlagErr},
};

TEST(DftCreate, RejectsBadArgumentsAndLeavesTheSpecNull) {
  for (const CreateCase& c : kCreateCases) {
    int somewhere = 0;
    // The spec pointer starts out aimed at a local, so a failed call that left it untouched would
    // fail the null check.
    IppiDFTSpec_R_32f* s = reinterpret_cast<IppiDFTSpec_R_32f*>(&somewhere);
    EXPECT_EQ(ippiDFTInitAlloc_R_32f(&s, IppiSize{c.W, c.H}, c.flag, ippAlgHintFast), c.expected) << c.name;
    EXPECT_EQ(s, nullptr) << c.name;
  }
}

// A freed spec and a pointer to an int are both refused with ContextMatchErr. rowFactorOf also
// gives -1 once a spec is freed.
TEST(DftCreateAndFree, AcceptEveryHintAndRejectNullForeignAndFreedSpecs) {
  EXPECT_EQ(ippiDFTInitAlloc_R_32f(nullptr, IppiSize{48, 80}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast),
            ippStsNullPtrErr);
  for (IppHintAlgorithm hint : {ippAlgHintNone, ippAlgHintFast, ippAlgHintAccurate}) {
    IppiDFTSpec_R_32f* s = nullptr;
    ASSERT_EQ(ippiDFTInitAlloc_R_32f(&s, IppiSize{48, 80}, IPP_FFT_DIV_INV_BY_N, hint), ippStsNoErr);
    EXPECT_EQ(ippiDFTFree_R_32f(s), ippStsNoErr);
    EXPECT_EQ(ippiDFTFree_R_32f(s), ippStsContextMatchErr);
    EXPECT_EQ(starfilter::dft::rowFactorOf(s), -1);
  }
  int somewhere = 0;
  EXPECT_EQ(ippiDFTFree_R_32f(reinterpret_cast<IppiDFTSpec_R_32f*>(&somewhere)), ippStsContextMatchErr);
  EXPECT_EQ(ippiDFTFree_R_32f(nullptr), ippStsNullPtrErr);
}

// The forward and the inverse transform take the same arguments.
using Transform = IppStatus (*)(Ipp32f*, int, const IppiDFTSpec_R_32f*, Ipp8u*);

// Runs every case below for both the forward and the inverse transform.
class DftTransformArgs : public ::testing::TestWithParam<Transform> {};

TEST_P(DftTransformArgs, RejectNullForeignFreedAndOtherSizedSpecsAndBadSteps) {
  const Transform call = GetParam();
  const int W = 48, H = 80;
  SpecPtr s = makeSpec(W, H);
  Plane p = randomPlane(W + 4, H + 16, 201);  // room for wider steps and the larger size
  const Plane before = p;
  // Kept only to be handed back after it is freed; the call must see it as no longer a spec.
  IppiDFTSpec_R_32f* freed = makeSpec(W, H).release();
  ASSERT_EQ(ippiDFTFree_R_32f(freed), ippStsNoErr);
  // A zero-filled float buffer cast to a spec.
  const Plane foreign(1024, 0.0f);
  EXPECT_EQ(call(nullptr, 4 * W, s.get(), nullptr), ippStsNullPtrErr);
  EXPECT_EQ(call(p.data(), 4 * W, nullptr, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(call(p.data(), 4 * W, reinterpret_cast<const IppiDFTSpec_R_32f*>(foreign.data()), nullptr),
            ippStsContextMatchErr);
  EXPECT_EQ(call(p.data(), 4 * W, freed, nullptr), ippStsContextMatchErr);
  // The step of a plane 4 columns wider is what a DFT spec used for another size looks like.
  for (int step : {4 * (W + 4), 4 * W - 4, 4 * W + 1, 0, -4 * W})
    EXPECT_EQ(call(p.data(), step, s.get(), nullptr), ippStsStepErr) << "step " << step;
  // Bitwise comparison, so no refused call wrote anything into the plane.
  EXPECT_TRUE(sameBits(p, before));
}

INSTANTIATE_TEST_SUITE_P(Ops, DftTransformArgs,
                         ::testing::Values(&ippiDFTFwd_RToPack_32f_C1IR, &ippiDFTInv_PackToR_32f_C1IR));

// One refused multiply: the size, the byte steps, which pointer is null, and the expected status.
struct MulCase {
  const char* name;
  int W, H, srcStep, dstStep;
  bool nullSrc, nullDst;
  IppStatus expected;
};

// A width of 48 floats needs a 192-byte step. 188 is too short, and 194 is not a whole number of
// floats. 32768 × 16384 floats again reaches 2^31 bytes.
const MulCase kMulCases[] = {
    {"null_src", 48, 80, 192, 192, true, false, ippStsNullPtrErr},
    {"null_dst", 48, 80, 192, 192, false, true, ippStsNullPtrErr},
    {"zero_height", 48, 0, 192, 192, false, false, ippStsSizeErr},
    {"negative_width", -48, 80, 192, 192, false, false, ippStsSizeErr},
    {"odd_width", 47, 80, 192, 192, false, false, ippStsSizeErr},
    {"bytes_overflow", 32768, 16384, 131072, 131072, false, false, ippStsSizeErr},
    {"src_step_short", 48, 80, 188, 192, false, false, ippStsStepErr},
    {"dst_step_short", 48, 80, 192, 188, false, false, ippStsStepErr},
    {"src_step_not_float", 48, 80, 194, 192, false, false, ippStsStepErr},
};

TEST(DftMulPack, RejectsBadArgumentsAndLeavesTheBuffers) {
  // Both planes are larger than any size used here, so no case reads past them.
  Plane a = randomPlane(64, 96, 221), b = randomPlane(64, 96, 222);
  const Plane a0 = a, b0 = b;
  for (const MulCase& c : kMulCases)
    EXPECT_EQ(ippiMulPack_32f_C1IR(c.nullSrc ? nullptr : a.data(), c.srcStep, c.nullDst ? nullptr : b.data(),
                                   c.dstStep, IppiSize{c.W, c.H}),
              c.expected)
        << c.name;
  EXPECT_TRUE(sameBits(a, a0) && sameBits(b, b0));
}

}  // namespace
