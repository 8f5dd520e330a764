// The parts of the DFT layer on their own: the split real DFT of one row, the transposition of
// the column pass, and the choices a specification makes and remembers.

#include "platform/dft/DftTuning.h"
#include "platform/dft/IppiDft.h"
#include "platform/dft/SplitRealDft.h"
#include "platform/dft/Transpose.h"
#include "tests/dft/DftTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace dfttest;
using starfilter::dft::SplitRealDft;

namespace {

TEST(DftSplitFactors, AreTheOddDivisorsUpTo251) {
  int f[64];
  int n = SplitRealDft::factors(3008, f, 64);
  EXPECT_EQ(std::vector<int>(f, f + n), (std::vector<int>{47}));
  n = SplitRealDft::factors(6000, f, 64);
  EXPECT_EQ(std::vector<int>(f, f + n), (std::vector<int>{3, 5, 15, 25, 75, 125}));
  EXPECT_EQ(SplitRealDft::factors(4096, f, 64), 0);
  EXPECT_EQ(SplitRealDft::factors(7, f, 64), 0);  // odd lengths have no row pack
  n = SplitRealDft::factors(2 * 251, f, 64);
  EXPECT_EQ(std::vector<int>(f, f + n), (std::vector<int>{251}));
}

struct SplitCase {
  const char* name;
  int n, p;
};

const SplitCase kSplitCases[] = {
    {"3008_p47", 3008, 47}, {"752_p47", 752, 47}, {"6000_p15", 6000, 15}, {"6000_p125", 6000, 125},
    {"6000_p3", 6000, 3},   {"502_p251", 502, 251}, {"18_p9", 18, 9},     {"6_p3", 6, 3},
    {"40_p5", 40, 5},       {"210_p35", 210, 35},
};

class DftSplitRow : public ::testing::TestWithParam<SplitCase> {};

// The row pack of a direct double-precision DFT of x.
std::vector<double> directRowPack(const Plane& x) {
  const int n = static_cast<int>(x.size());
  const double pi = 3.14159265358979323846;
  std::vector<double> pack(x.size());
  for (int k = 0; k <= n / 2; ++k) {
    std::complex<double> sum = 0.0;
    for (int i = 0; i < n; ++i)
      sum += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * pi * static_cast<double>((static_cast<long long>(k) * i) % n) / n);
    if (k == 0) pack[0] = sum.real();
    else if (k == n / 2) pack[1] = sum.real();
    else {
      pack[2 * k] = sum.real();
      pack[2 * k + 1] = sum.imag();
    }
  }
  return pack;
}

TEST_P(DftSplitRow, ForwardIsTheDftAndInverseUndoesIt) {
  const SplitCase& c = GetParam();
  SplitRealDft dft;
  ASSERT_TRUE(dft.init(c.n, c.p, FFTW_ESTIMATE));
  const Plane x = randomPlane(c.n, 1, 301);
  Plane packed(x.size()), inPlace = x;
  dft.forward(x.data(), packed.data());
  dft.forward(inPlace.data(), inPlace.data());
  EXPECT_EQ(packed, inPlace) << "in place and out of place agree";
  const std::vector<double> expected = directRowPack(x);
  EXPECT_LE(maxAbsDiff(packed, expected), 1e-5 * maxAbs(expected)) << c.name;

  Plane back(x.size()), backInPlace = packed;
  dft.inverse(packed.data(), back.data(), 1.0f / c.n);
  dft.inverse(backInPlace.data(), backInPlace.data(), 1.0f / c.n);
  EXPECT_EQ(back, backInPlace);
  EXPECT_LE(maxAbsDiff(back, x), 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DftSplitRow, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DftSplitRow, RejectsFactorsThatDoNotFit) {
  SplitRealDft dft;
  EXPECT_FALSE(dft.init(3008, 45, FFTW_ESTIMATE));  // does not divide
  EXPECT_FALSE(dft.init(45, 15, FFTW_ESTIMATE));    // odd m
  EXPECT_FALSE(dft.init(32, 1, FFTW_ESTIMATE));     // no factor to split off
  EXPECT_TRUE(dft.init(30, 15, FFTW_ESTIMATE));     // m = 2 is enough
}

// Every transposition the CPU has gives the bits of the scalar one.
class DftTransposeKinds : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { starfilter::dft::tuning().transposeKind = 0; }
};

TEST_P(DftTransposeKinds, MoveTheSameBitsAsTheScalarOne) {
  for (auto [rows, nb, r0, r1] : {std::make_tuple(19, 13, 0, 19), std::make_tuple(16, 16, 3, 11),
                                 std::make_tuple(2160, 32, 0, 1080), std::make_tuple(7, 3, 5, 5),
                                 std::make_tuple(64, 40, 8, 64)}) {
    const std::size_t srcRow = nb + 5, dstCol = rows + 3;
    const Plane src = randomPlane(static_cast<int>(2 * srcRow), rows, 401);
    Plane columns[2], back[2];
    for (int pass = 0; pass < 2; ++pass) {
      starfilter::dft::tuning().transposeKind = pass == 0 ? 1 : GetParam();
      columns[pass].assign(2 * dstCol * nb, -7.0f);
      starfilter::dft::gatherColumns(src.data(), srcRow, rows, nb, columns[pass].data(), dstCol, r0, r1);
      back[pass].assign(src.size(), -9.0f);
      starfilter::dft::scatterColumns(columns[pass].data(), dstCol, rows, nb, back[pass].data(), srcRow,
                                      pass == 0, 0.5f);
    }
    // The scaled and unscaled scatters differ by the factor only.
    EXPECT_EQ(columns[0], columns[1]) << rows << "x" << nb;
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < nb; ++b)
        for (int c = 0; c < 2; ++c) {
          const std::size_t i = 2 * (r * srcRow + b) + c;
          const float expected = r >= r0 && r < r1 ? src[i] : 0.0f;
          ASSERT_EQ(back[0][i], expected * 0.5f) << r << "," << b;
          ASSERT_EQ(back[1][i], expected) << r << "," << b;
        }
    for (std::size_t i = 0; i < back[1].size(); ++i) {
      if (i % (2 * srcRow) >= 2 * static_cast<std::size_t>(nb)) {
        ASSERT_EQ(back[1][i], -9.0f) << "outside the block";
      }
    }
  }
}

std::string kindName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"", "scalar", "avx2", "avx512"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, DftTransposeKinds, ::testing::Values(1, 2, 3), kindName);

TEST(DftChoices, ASeenSizeGetsTheRowTransformChosenForItBefore) {
  starfilter::dft::forgetWisdom();
  SpecPtr first = makeSpec(3008, 48);
  const int chosen = starfilter::dft::rowFactorOf(first.get());
  EXPECT_TRUE(chosen == 0 || chosen == 47) << chosen;
  first.reset();
  SpecPtr again = makeSpec(3008, 48);
  EXPECT_EQ(starfilter::dft::rowFactorOf(again.get()), chosen);
  EXPECT_EQ(starfilter::dft::rowFactorOf(nullptr), -1);
}

TEST(DftChoices, ForcedRowTransformsAreTheOnesAskedFor) {
  auto& t = starfilter::dft::tuning();
  t.rowAlgorithm = 1;
  EXPECT_EQ(starfilter::dft::rowFactorOf(makeSpec(3008, 16).get()), 0);
  t.rowAlgorithm = 2;
  EXPECT_EQ(starfilter::dft::rowFactorOf(makeSpec(3008, 16).get()), 47);
  t.splitFactor = 15;
  EXPECT_EQ(starfilter::dft::rowFactorOf(makeSpec(6000, 16).get()), 15);
  t.splitFactor = 7;  // does not divide 6000: the largest odd factor instead
  EXPECT_EQ(starfilter::dft::rowFactorOf(makeSpec(6000, 16).get()), 125);
  EXPECT_EQ(starfilter::dft::rowFactorOf(makeSpec(4096, 16).get()), 0);  // no odd factor
  t = starfilter::dft::Tuning();
}

}  // namespace
