// The transforms themselves: the packed layout and the scaling flags, the skipping of zero rows, the
// direct sums of sparse rows, and the product's steps and aliasing.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"

#include <complex>

using namespace dfttest;
using starfilter::dft::Tuning;
using starfilter::dft::tuning;

namespace {

using cd = std::complex<double>;

// F(u, v) = Σ f(x, y) exp(−2πi (u·x / W + v·y / H)), in double precision.
cd directDft(const Plane& f, int W, int H, int u, int v) {
  cd sum = 0.0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      sum += static_cast<double>(f[static_cast<std::size_t>(y) * W + x]) *
             std::polar(1.0, -2.0 * M_PI * (static_cast<double>(u) * x / W + static_cast<double>(v) * y / H));
  return sum;
}

// The forward is N^fwdPower times the direct DFT, packed as documented, and the convolution comes
// out conv times R (N = 48 × 80); the two fix the inverse's factor as well.
struct FlagCase {
  const char* name;
  int flag;
  double fwdPower, conv;
};

const FlagCase kFlagCases[] = {
    {"div_inv_by_n", IPP_FFT_DIV_INV_BY_N, 0.0, 1.0},
    {"div_fwd_by_n", IPP_FFT_DIV_FWD_BY_N, -1.0, 1.0 / 3840},
    {"div_by_sqrtn", IPP_FFT_DIV_BY_SQRTN, -0.5, 1.0 / std::sqrt(3840.0)},
    {"nodiv", IPP_FFT_NODIV_BY_ANY, 0.0, 3840.0},
};

class DftFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DftFlags, ScaleThePackedSpectrumAndTheConvolutionAsDocumented) {
  const FlagCase& c = GetParam();
  for (auto [W, H] : {std::pair(6, 5), std::pair(8, 6), std::pair(48, 16)}) {
    const Plane f = randomPlane(W, H, 31);
    Plane p(f);
    ASSERT_EQ(forward(p, W, makeSpec(W, H, c.flag).get()), ippStsNoErr);
    const double scale = std::pow(W * H, c.fwdPower);
    const auto expectPair = [&](int k, int r, cd e) {
      const std::size_t i = static_cast<std::size_t>(r) * W + 2 * k;
      EXPECT_LT(std::abs(cd(p[i], p[i + 1]) - scale * e), 1e-5 * W * H * scale) << W << "x" << H << " k " << k << " r " << r;
    };
    for (int r = 0; r < H; ++r)
      for (int k = 1; k < W / 2; ++k) expectPair(k, r, directDft(f, W, H, k, r));
    // Column pair 0 holds the real columns u = 0 and u = W/2: A(v) and B(v) for v <= H/2.
    const auto realPair = [&](int v) { return cd(directDft(f, W, H, 0, v).real(), directDft(f, W, H, W / 2, v).real()); };
    expectPair(0, 0, realPair(0));
    if (H % 2 == 0) expectPair(0, H / 2, realPair(H / 2));
    for (int v = 1; v < H - v; ++v) {
      expectPair(0, v, directDft(f, W, H, 0, v));
      expectPair(0, H - v, directDft(f, W, H, W / 2, v));
    }
  }
  const int W = 48, H = 80;
  const Plane P = randomPlane(W, H, 43, 0.0f, 1.0f, 0.3), K = randomPlane(W, H, 41);
  std::vector<double> expected = convolveDirect(P, K, W, H);
  for (double& e : expected) e *= c.conv;
  EXPECT_LE(maxAbsDiff(convolveByDft(P, K, W, H, makeSpec(W, H, c.flag).get()), expected), 1e-5 * maxAbs(expected));
}

INSTANTIATE_TEST_SUITE_P(All, DftFlags, ::testing::ValuesIn(kFlagCases), kCaseName);

// The forward transform skips the rows that are all zero (+0 or -0) and takes a direct sum over
// the rows of few values; either way the spectrum is that of transforming every row: the same bits
// when skipping, whatever the transform of the rows and columns, and to single-precision rounding
// when summing. The sums' cases put values at the rows' ends and middle, odd and even columns, up
// to a limit of 16 and one past it (that row must not lose a value), on widths whose half is not a
// multiple of the sums' step.
struct RowCase {
  const char* name;
  int W, H;
  bool sums;                 // direct sums up to 16 values against none; else skipping against not
  int valueRows, valueCols;  // values in the top-left valueCols × valueRows, as in a render
  int sparseEvery;           // besides, a value in every sparseEvery-th row's column 0 (0: none)
  std::vector<int> columns;  // besides, values in these columns of every row
  int columnHalves = Tuning::kRule;
};

const RowCase kRowCases[] = {
    {"zero_frame_fftw_rows", 96, 112, false, 60, 64, 0, {}},
    {"zero_frame_split_rows", 752, 48, false, 30, 500, 0, {}},
    {"zero_kernel_like", 752, 48, false, 2, 752, 5, {}},
    {"zero_frame_column_halves", 96, 112, false, 60, 64, 7, {}, 1},
    {"zero_all", 96, 112, false, 0, 0, 0, {}},
    {"zero_odd_height", 18, 7, false, 3, 10, 0, {}},
    {"sums_one_value_at_column_0", 752, 16, true, 0, 0, 0, {0}},
    {"sums_ends_and_middle", 752, 16, true, 0, 0, 0, {1, 375, 376, 377, 751}},
    {"sums_tail_of_half", 1000, 8, true, 0, 0, 0, {3, 499, 500, 998}},
    {"sums_at_the_limit", 1000, 8, true, 0, 0, 0, {0, 7, 64, 65, 100, 101, 222, 300, 301, 499, 500, 640, 700, 800, 998, 999}},
    {"sums_one_past_the_limit", 1000, 8, true, 0, 0, 0, {0, 7, 64, 65, 100, 101, 222, 300, 301, 499, 500, 640, 700, 800, 998, 999, 5}},
};

class DftRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(DftRows, SkippedOrSummedGiveTheSpectrumOfTransformingThem) {
  const RowCase& c = GetParam();
  Plane x(static_cast<std::size_t>(c.W) * c.H, 0.0f);
  const Plane values = randomPlane(c.W, c.H, 141);
  for (int y = 0; y < c.H; ++y)
    for (int i = 0; i < c.W; ++i) {
      const std::size_t at = static_cast<std::size_t>(y) * c.W + i;
      if ((y < c.valueRows && i < c.valueCols) || std::count(c.columns.begin(), c.columns.end(), i)) x[at] = values[at];
      else if (c.sparseEvery && i == 0 && y % c.sparseEvery == 0) x[at] = 0.5f;
      else if ((y + i) % 3 == 0) x[at] = -0.0f;  // zero rows of -0 and +0 alike
    }
  tuning().columnHalves = c.columnHalves;
  tuning().sparseRowLimit = c.sums ? 16 : Tuning::kRule;
  SpecPtr s = makeSpec(c.W, c.H);
  tuning().sparseRowLimit = 0;
  SpecPtr withoutSums = c.sums ? makeSpec(c.W, c.H) : SpecPtr(nullptr, ippiDFTFree_R_32f);
  tuning() = Tuning{};
  Plane fast = x, slow = x;
  ASSERT_EQ(forward(fast, c.W, s.get()), ippStsNoErr);
  tuning().skipZeroRows = c.sums;
  ASSERT_EQ(forward(slow, c.W, c.sums ? withoutSums.get() : s.get()), ippStsNoErr);
  tuning().skipZeroRows = true;
  EXPECT_TRUE(c.sums ? maxAbsDiff(fast, slow) <= 1e-6 * maxAbs(slow) : sameBits(fast, slow));
}

INSTANTIATE_TEST_SUITE_P(Cases, DftRows, ::testing::ValuesIn(kRowCases), kCaseName);

TEST(DftMulPack, SquaresInPlaceAndHonoursRowStepsWiderThanTheRows) {
  const int W = 48, H = 80;
  Plane p = randomPlane(W, H, 101, 0.0f, 1.0f, 0.2);
  const std::vector<double> expected = convolveDirect(p, p, W, H);
  SpecPtr s = makeSpec(W, H);
  ASSERT_EQ(forward(p, W, s.get()), ippStsNoErr);
  ASSERT_EQ(ippiMulPack_32f_C1IR(p.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H}), ippStsNoErr);
  ASSERT_EQ(inverse(p, W, s.get()), ippStsNoErr);
  EXPECT_LE(maxAbsDiff(p, expected), 1e-5 * maxAbs(expected));

  const int w = 18, h = 7, padS = 6, padD = 10;
  const Plane a = randomPlane(w, h, 111), b = randomPlane(w, h, 112);
  Plane dense = b, ap(static_cast<std::size_t>(w + padS) * h, 7.0f), bp(static_cast<std::size_t>(w + padD) * h, 9.0f);
  ASSERT_EQ(multiply(a, dense, w, h), ippStsNoErr);
  for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y)
    std::copy_n(&a[y * w], w, &ap[y * (w + padS)]), std::copy_n(&b[y * w], w, &bp[y * (w + padD)]);
  ASSERT_EQ(ippiMulPack_32f_C1IR(ap.data(), 4 * (w + padS), bp.data(), 4 * (w + padD), IppiSize{w, h}), ippStsNoErr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w + padD; ++x)
      EXPECT_EQ(bp[static_cast<std::size_t>(y) * (w + padD) + x], x < w ? dense[static_cast<std::size_t>(y) * w + x] : 9.0f);
}

}  // namespace
