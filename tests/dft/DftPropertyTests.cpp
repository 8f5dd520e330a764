// The transforms themselves: the packed layout, the scaling flags, the pruned operations, the
// product's steps and aliasing, and DFT specs used from several threads at once.

#include "tests/dft/DftTestSupport.h"

#include <complex>
#include <limits>
#include <thread>
#include <tuple>

using namespace dfttest;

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

// The pruned forward equals the full one on the plane with the rows outside [firstRow, endRow)
// zeroed, which it must not even read; the pruned inverse equals the full one in its top rows.
struct PrunedCase {
  const char* name;
  int W, H, firstRow, endRow, topRows;
};

const PrunedCase kPrunedCases[] = {
    {"all_rows", 96, 112, 0, 112, 112}, {"middle", 96, 112, 3, 17, 7},
    {"first_row", 96, 112, 0, 1, 1},    {"last_row", 96, 112, 111, 112, 111},
    {"empty", 96, 112, 5, 5, 56},       {"odd_height", 18, 7, 2, 5, 4},
    {"split_rows", 752, 48, 0, 30, 33},
};

class DftPruned : public ::testing::TestWithParam<PrunedCase> {};

TEST_P(DftPruned, GiveTheBitsOfTheFullTransforms) {
  const PrunedCase& c = GetParam();
  SpecPtr s = makeSpec(c.W, c.H);
  const Plane x = randomPlane(c.W, c.H, 121);
  Plane zeroed = x, pruned = x;
  for (int y = 0; y < c.H; ++y)
    if (y < c.firstRow || y >= c.endRow)
      for (int i = 0; i < c.W; ++i) {
        zeroed[static_cast<std::size_t>(y) * c.W + i] = 0.0f;
        pruned[static_cast<std::size_t>(y) * c.W + i] = std::numeric_limits<float>::quiet_NaN();
      }
  ASSERT_EQ(forward(zeroed, c.W, s.get()), ippStsNoErr);
  ASSERT_EQ(starfilterDFTFwd_RToPack_RowRange_32f_C1IR(pruned.data(), 4 * c.W, c.firstRow, c.endRow, s.get(), nullptr),
            ippStsNoErr);
  EXPECT_EQ(pruned, zeroed);  // equal values: the empty range gives +0 where FFTW may give -0
  Plane full = randomPlane(c.W, c.H, 131);
  ASSERT_EQ(forward(full, c.W, s.get()), ippStsNoErr);
  Plane top = full;
  ASSERT_EQ(inverse(full, c.W, s.get()), ippStsNoErr);
  ASSERT_EQ(starfilterDFTInv_PackToR_TopRows_32f_C1IR(top.data(), 4 * c.W, c.topRows, s.get(), nullptr), ippStsNoErr);
  const std::size_t n = static_cast<std::size_t>(c.topRows) * c.W;
  EXPECT_TRUE(sameBits(Plane(top.begin(), top.begin() + n), Plane(full.begin(), full.begin() + n)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DftPruned, ::testing::ValuesIn(kPrunedCases), kCaseName);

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
