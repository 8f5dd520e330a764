// The transforms themselves: the packed layout, the scaling flags, the skipping of zero rows, the
// product's steps and aliasing, and DFT specs used from several threads at once.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"

#include <complex>
#include <thread>
#include <tuple>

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

TEST(DftPackLayout, IsTheDocumentedOne) {
  for (auto [W, H] : {std::pair(6, 5), std::pair(8, 6), std::pair(48, 16)}) {
    const Plane f = randomPlane(W, H, 31);
    Plane p(f);
    ASSERT_EQ(forward(p, W, makeSpec(W, H, IPP_FFT_NODIV_BY_ANY).get()), ippStsNoErr);
    const auto expectPair = [&](int k, int r, cd e) {
      const std::size_t i = static_cast<std::size_t>(r) * W + 2 * k;
      EXPECT_LT(std::abs(cd(p[i], p[i + 1]) - e), 1e-5 * W * H) << W << "x" << H << " k " << k << " r " << r;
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
}

// The forward is fwd times the unscaled one and the convolution comes out conv times R; the two
// fix the inverse's factor as well. N = 48 × 80.
struct FlagCase {
  const char* name;
  int flag;
  double fwd, conv;
};

const FlagCase kFlagCases[] = {
    {"div_inv_by_n", IPP_FFT_DIV_INV_BY_N, 1.0, 1.0},
    {"div_fwd_by_n", IPP_FFT_DIV_FWD_BY_N, 1.0 / 3840, 1.0 / 3840},
    {"div_by_sqrtn", IPP_FFT_DIV_BY_SQRTN, 1.0 / std::sqrt(3840.0), 1.0 / std::sqrt(3840.0)},
    {"nodiv", IPP_FFT_NODIV_BY_ANY, 1.0, 3840.0},
};

class DftFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DftFlags, ScaleTheTransformsAndTheConvolutionAsDocumented) {
  const FlagCase& c = GetParam();
  const int W = 48, H = 80;
  SpecPtr s = makeSpec(W, H, c.flag);
  const Plane x = randomPlane(W, H, 41);
  Plane p = x, unscaled = x;
  ASSERT_EQ(forward(p, W, s.get()), ippStsNoErr);
  ASSERT_EQ(forward(unscaled, W, makeSpec(W, H, IPP_FFT_NODIV_BY_ANY).get()), ippStsNoErr);
  for (float& e : unscaled) e = static_cast<float>(e * c.fwd);
  EXPECT_LE(maxAbsDiff(p, unscaled), 1e-6 * maxAbs(unscaled));
  const Plane P = randomPlane(W, H, 43, 0.0f, 1.0f, 0.3);
  std::vector<double> expected = convolveDirect(P, x, W, H);
  for (double& e : expected) e *= c.conv;
  EXPECT_LE(maxAbsDiff(convolveByDft(P, x, W, H, s.get()), expected), 1e-5 * maxAbs(expected));
}

INSTANTIATE_TEST_SUITE_P(All, DftFlags, ::testing::ValuesIn(kFlagCases), kCaseName);

// The forward transform skips the rows that are all zero (+0 or -0); its spectrum must be the
// same bits as with every row transformed, whatever the transform of the rows and columns.
struct ZeroRowCase {
  const char* name;
  int W, H;
  int valueRows, valueCols;  // values only in the top-left valueCols × valueRows, as in a render
  int sparseEvery;           // besides, a value in every sparseEvery-th row's column 0 (0: none)
  int columnHalves;          // Tuning::columnHalves
};

const ZeroRowCase kZeroRowCases[] = {
    {"frame_fftw_rows", 96, 112, 60, 64, 0, Tuning::kRule},
    {"frame_split_rows", 752, 48, 30, 500, 0, Tuning::kRule},
    {"kernel_like", 752, 48, 2, 752, 5, Tuning::kRule},
    {"frame_column_halves", 96, 112, 60, 64, 7, 1},
    {"all_zero", 96, 112, 0, 0, 0, Tuning::kRule},
    {"odd_height", 18, 7, 3, 10, 0, Tuning::kRule},
};

class DftZeroRows : public ::testing::TestWithParam<ZeroRowCase> {};

TEST_P(DftZeroRows, SkippingThemGivesTheBitsOfTransformingThem) {
  const ZeroRowCase& c = GetParam();
  Plane x(static_cast<std::size_t>(c.W) * c.H, 0.0f);
  const Plane values = randomPlane(c.W, c.H, 141);
  for (int y = 0; y < c.H; ++y)
    for (int i = 0; i < c.W; ++i) {
      float& e = x[static_cast<std::size_t>(y) * c.W + i];
      if (y < c.valueRows && i < c.valueCols) e = values[static_cast<std::size_t>(y) * c.W + i];
      else if (c.sparseEvery && i == 0 && y % c.sparseEvery == 0) e = 0.5f;
      else if ((y + i) % 3 == 0) e = -0.0f;  // zero rows of -0 and +0 alike
    }
  tuning().columnHalves = c.columnHalves;
  SpecPtr s = makeSpec(c.W, c.H);
  tuning().columnHalves = Tuning::kRule;
  Plane skipped = x, transformed = x;
  ASSERT_EQ(forward(skipped, c.W, s.get()), ippStsNoErr);
  tuning().skipZeroRows = false;
  ASSERT_EQ(forward(transformed, c.W, s.get()), ippStsNoErr);
  tuning().skipZeroRows = true;
  EXPECT_TRUE(sameBits(skipped, transformed));
}

INSTANTIATE_TEST_SUITE_P(Cases, DftZeroRows, ::testing::ValuesIn(kZeroRowCases), kCaseName);

// Rows with few values take a direct sum instead of a row transform; both give the spectrum to
// single-precision rounding. Values at the row's ends and middle, odd and even columns, up to a
// limit of 16 and one past it (that row must not lose a value), on widths whose half is not a
// multiple of the sums' step.
struct SparseRowCase {
  const char* name;
  int W, H;
  std::vector<int> columns;  // of every row's values
};

const SparseRowCase kSparseRowCases[] = {
    {"one_value_at_column_0", 752, 16, {0}},
    {"ends_and_middle", 752, 16, {1, 375, 376, 377, 751}},
    {"tail_of_half", 1000, 8, {3, 499, 500, 998}},
    {"at_the_limit", 1000, 8, {0, 7, 64, 65, 100, 101, 222, 300, 301, 499, 500, 640, 700, 800, 998, 999}},
    {"one_past_the_limit", 1000, 8, {0, 7, 64, 65, 100, 101, 222, 300, 301, 499, 500, 640, 700, 800, 998, 999, 5}},
};

class DftSparseRows : public ::testing::TestWithParam<SparseRowCase> {};

TEST_P(DftSparseRows, GiveTheSpectrumOfTheRowTransform) {
  const SparseRowCase& c = GetParam();
  Plane x(static_cast<std::size_t>(c.W) * c.H, 0.0f);
  const Plane values = randomPlane(c.W, c.H, 151);
  for (int y = 0; y < c.H; ++y)
    for (int i : c.columns) x[static_cast<std::size_t>(y) * c.W + i] = values[static_cast<std::size_t>(y) * c.W + i];
  tuning().sparseRowLimit = 16;
  SpecPtr sums = makeSpec(c.W, c.H);
  tuning().sparseRowLimit = 0;
  SpecPtr transforms = makeSpec(c.W, c.H);
  tuning().sparseRowLimit = Tuning::kRule;
  Plane bySums = x, byTransforms = x;
  ASSERT_EQ(forward(bySums, c.W, sums.get()), ippStsNoErr);
  ASSERT_EQ(forward(byTransforms, c.W, transforms.get()), ippStsNoErr);
  EXPECT_LE(maxAbsDiff(bySums, byTransforms), 1e-6 * maxAbs(byTransforms));
}

INSTANTIATE_TEST_SUITE_P(Cases, DftSparseRows, ::testing::ValuesIn(kSparseRowCases), kCaseName);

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

TEST(DftSpecs, ThreadsWithTheirOwnSpecsRunAtOnce) {
  double error[3] = {};
  std::vector<std::thread> threads;
  for (auto [W, H, e] : {std::tuple(48, 80, &error[0]), std::tuple(96, 112, &error[1]), std::tuple(752, 16, &error[2])})
    threads.emplace_back([W = W, H = H, e = e] {
      for (int round = 0; round < 3; ++round) {
        const Plane x = randomPlane(W, H, 161 + round);
        Plane p = x;
        SpecPtr s = makeSpec(W, H);
        *e = std::max(*e, forward(p, W, s.get()) || inverse(p, W, s.get()) ? 1.0 : maxAbsDiff(p, x));
      }
    });
  for (std::thread& t : threads) t.join();
  for (double e : error) EXPECT_LE(e, 1e-5);
}

}  // namespace
