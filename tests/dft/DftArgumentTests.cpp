// Bad arguments: every operation returns an error status and leaves the buffers as they were.

#include "platform/dft/IppiDft.h"
#include "tests/dft/DftTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using namespace dfttest;

namespace {

bool sameBits(const Plane& a, const Plane& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct CreateCase {
  const char* name;
  int W, H, flag;
  IppStatus expected;
};

const CreateCase kCreateCases[] = {
    {"zero_width", 0, 16, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"zero_height", 16, 0, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"negative_width", -16, 16, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"negative_height", 16, -1, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"odd_width", 15, 16, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"bytes_exactly_2_to_31", 32768, 16384, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"bytes_overflow_square", 46342, 46342, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"bytes_overflow_wide", INT_MAX - 1, 2, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"bytes_overflow_tall", 2, INT_MAX, IPP_FFT_DIV_INV_BY_N, ippStsSizeErr},
    {"flag_zero", 48, 80, 0, ippStsFftFlagErr},
    {"flag_two_bits", 48, 80, IPP_FFT_DIV_FWD_BY_N | IPP_FFT_DIV_INV_BY_N, ippStsFftFlagErr},
    {"flag_sixteen", 48, 80, 16, ippStsFftFlagErr},
    {"flag_negative", 48, 80, -1, ippStsFftFlagErr},
};

class DftCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(DftCreate, RejectsBadArgumentsAndLeavesTheSpecNull) {
  const CreateCase& c = GetParam();
  int somewhere = 0;
  IppiDFTSpec_R_32f* s = reinterpret_cast<IppiDFTSpec_R_32f*>(&somewhere);
  EXPECT_EQ(ippiDFTInitAlloc_R_32f(&s, IppiSize{c.W, c.H}, c.flag, ippAlgHintFast), c.expected) << c.name;
  EXPECT_EQ(s, nullptr) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DftCreate, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DftCreate, NullSpecAddressIsANullPointerError) {
  EXPECT_EQ(ippiDFTInitAlloc_R_32f(nullptr, IppiSize{48, 80}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast),
            ippStsNullPtrErr);
}

TEST(DftCreate, AcceptsEveryHint) {
  for (IppHintAlgorithm hint : {ippAlgHintNone, ippAlgHintFast, ippAlgHintAccurate}) {
    IppiDFTSpec_R_32f* s = nullptr;
    EXPECT_EQ(ippiDFTInitAlloc_R_32f(&s, IppiSize{48, 80}, IPP_FFT_DIV_INV_BY_N, hint), ippStsNoErr);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(ippiDFTFree_R_32f(s), ippStsNoErr);
  }
}

TEST(DftFree, RejectsNullForeignAndFreedSpecifications) {
  EXPECT_EQ(ippiDFTFree_R_32f(nullptr), ippStsNullPtrErr);
  int somewhere = 0;
  EXPECT_EQ(ippiDFTFree_R_32f(reinterpret_cast<IppiDFTSpec_R_32f*>(&somewhere)), ippStsContextMatchErr);
  IppiDFTSpec_R_32f* s = nullptr;
  ASSERT_EQ(ippiDFTInitAlloc_R_32f(&s, IppiSize{48, 80}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
  EXPECT_EQ(ippiDFTFree_R_32f(s), ippStsNoErr);
  EXPECT_EQ(ippiDFTFree_R_32f(s), ippStsContextMatchErr);
}

// One call of a transform with the given plane, step and specification.
enum class Op { Forward, Inverse, ForwardRows, InverseTopRows };

IppStatus call(Op op, Ipp32f* plane, int step, const IppiDFTSpec_R_32f* s, int a = 0, int b = 0) {
  switch (op) {
    case Op::Forward: return ippiDFTFwd_RToPack_32f_C1IR(plane, step, s, nullptr);
    case Op::Inverse: return ippiDFTInv_PackToR_32f_C1IR(plane, step, s, nullptr);
    case Op::ForwardRows:
      return starfilterDFTFwd_RToPack_RowRange_32f_C1IR(plane, step, a, b, s, nullptr);
    case Op::InverseTopRows:
      return starfilterDFTInv_PackToR_TopRows_32f_C1IR(plane, step, a, s, nullptr);
  }
  return ippStsNoErr;
}

class DftTransforms : public ::testing::TestWithParam<Op> {
 protected:
  static constexpr int W = 48, H = 80;
  // Valid row arguments of the two pruned operations.
  int a() const { return 0; }
  int b() const { return GetParam() == Op::ForwardRows ? H : 0; }
};

TEST_P(DftTransforms, RejectNullPointers) {
  SpecPtr s = makeSpec(W, H);
  Plane p = randomPlane(W, H, 201);
  const Plane before = p;
  const int aa = GetParam() == Op::InverseTopRows ? H : a();
  EXPECT_EQ(call(GetParam(), nullptr, 4 * W, s.get(), aa, b()), ippStsNullPtrErr);
  EXPECT_EQ(call(GetParam(), p.data(), 4 * W, nullptr, aa, b()), ippStsNullPtrErr);
  EXPECT_TRUE(sameBits(p, before));
}

TEST_P(DftTransforms, RejectForeignAndFreedSpecifications) {
  Plane p = randomPlane(W, H, 202);
  const Plane before = p;
  const int aa = GetParam() == Op::InverseTopRows ? H : a();
  Plane foreign(1024, 0.0f);
  EXPECT_EQ(call(GetParam(), p.data(), 4 * W, reinterpret_cast<const IppiDFTSpec_R_32f*>(foreign.data()), aa, b()),
            ippStsContextMatchErr);
  IppiDFTSpec_R_32f* s = nullptr;
  ASSERT_EQ(ippiDFTInitAlloc_R_32f(&s, IppiSize{W, H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast), ippStsNoErr);
  ASSERT_EQ(ippiDFTFree_R_32f(s), ippStsNoErr);
  EXPECT_EQ(call(GetParam(), p.data(), 4 * W, s, aa, b()), ippStsContextMatchErr);
  EXPECT_TRUE(sameBits(p, before));
}

TEST_P(DftTransforms, RejectStepsOtherThanFourTimesTheWidth) {
  SpecPtr s = makeSpec(W, H);
  Plane p = randomPlane(W + 4, H, 203);  // room for the wider steps
  const Plane before = p;
  const int aa = GetParam() == Op::InverseTopRows ? H : a();
  for (int step : {4 * W + 4, 4 * W - 4, 4 * W + 1, 2 * W, 0, -4 * W, 4 * (W + 4)})
    EXPECT_EQ(call(GetParam(), p.data(), step, s.get(), aa, b()), ippStsStepErr) << "step " << step;
  EXPECT_TRUE(sameBits(p, before));
}

TEST_P(DftTransforms, RejectASpecificationMadeForAnotherSize) {
  SpecPtr small = makeSpec(W, H);
  const int W2 = 96, H2 = 112;
  Plane p = randomPlane(W2, H2, 204);
  const Plane before = p;
  const int aa = GetParam() == Op::InverseTopRows ? H : a();
  EXPECT_EQ(call(GetParam(), p.data(), 4 * W2, small.get(), aa, b()), ippStsStepErr);
  EXPECT_TRUE(sameBits(p, before));
}

std::string opName(const ::testing::TestParamInfo<Op>& info) {
  static const char* const names[] = {"forward", "inverse", "forward_rows", "inverse_top_rows"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ops, DftTransforms,
                         ::testing::Values(Op::Forward, Op::Inverse, Op::ForwardRows, Op::InverseTopRows),
                         opName);

TEST(DftRowRange, RejectsRangesOutsideThePlane) {
  const int W = 48, H = 80;
  SpecPtr s = makeSpec(W, H);
  Plane p = randomPlane(W, H, 211);
  const Plane before = p;
  for (auto [r0, r1] : {std::make_pair(-1, 5), std::make_pair(5, 4), std::make_pair(0, H + 1),
                        std::make_pair(0, -1), std::make_pair(H + 1, H + 1), std::make_pair(INT_MIN, 0)})
    EXPECT_EQ(starfilterDFTFwd_RToPack_RowRange_32f_C1IR(p.data(), 4 * W, r0, r1, s.get(), nullptr),
              ippStsSizeErr)
        << r0 << ".." << r1;
  EXPECT_TRUE(sameBits(p, before));
}

TEST(DftTopRows, RejectsCountsOutsideThePlaneAndDoesNothingForZero) {
  const int W = 48, H = 80;
  SpecPtr s = makeSpec(W, H);
  Plane p = randomPlane(W, H, 212);
  const Plane before = p;
  for (int rows : {-1, H + 1, INT_MIN, INT_MAX})
    EXPECT_EQ(starfilterDFTInv_PackToR_TopRows_32f_C1IR(p.data(), 4 * W, rows, s.get(), nullptr),
              ippStsSizeErr)
        << rows;
  EXPECT_EQ(starfilterDFTInv_PackToR_TopRows_32f_C1IR(p.data(), 4 * W, 0, s.get(), nullptr), ippStsNoErr);
  EXPECT_TRUE(sameBits(p, before));
}

struct MulCase {
  const char* name;
  int W, H, srcStep, dstStep;
  bool nullSrc, nullDst;
  IppStatus expected;
};

const MulCase kMulCases[] = {
    {"null_src", 48, 80, 192, 192, true, false, ippStsNullPtrErr},
    {"null_dst", 48, 80, 192, 192, false, true, ippStsNullPtrErr},
    {"zero_width", 0, 80, 192, 192, false, false, ippStsSizeErr},
    {"zero_height", 48, 0, 192, 192, false, false, ippStsSizeErr},
    {"negative_width", -48, 80, 192, 192, false, false, ippStsSizeErr},
    {"odd_width", 47, 80, 192, 192, false, false, ippStsSizeErr},
    {"bytes_overflow", 32768, 16384, 131072, 131072, false, false, ippStsSizeErr},
    {"src_step_short", 48, 80, 188, 192, false, false, ippStsStepErr},
    {"dst_step_short", 48, 80, 192, 188, false, false, ippStsStepErr},
    {"src_step_not_float", 48, 80, 194, 192, false, false, ippStsStepErr},
    {"dst_step_negative", 48, 80, 192, -192, false, false, ippStsStepErr},
};

class DftMulPackArgs : public ::testing::TestWithParam<MulCase> {};

TEST_P(DftMulPackArgs, RejectsBadArgumentsAndLeavesTheBuffers) {
  const MulCase& c = GetParam();
  Plane a = randomPlane(64, 96, 221), b = randomPlane(64, 96, 222);
  const Plane a0 = a, b0 = b;
  EXPECT_EQ(ippiMulPack_32f_C1IR(c.nullSrc ? nullptr : a.data(), c.srcStep, c.nullDst ? nullptr : b.data(),
                                 c.dstStep, IppiSize{c.W, c.H}),
            c.expected)
      << c.name;
  EXPECT_TRUE(sameBits(a, a0));
  EXPECT_TRUE(sameBits(b, b0));
}

INSTANTIATE_TEST_SUITE_P(Cases, DftMulPackArgs, ::testing::ValuesIn(kMulCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
