// Properties of the transforms themselves: the packed layout, scaling flags and round trips,
// linearity, the shift property, the pruned operations, repeated and concurrent use.

#include "platform/dft/IppiDft.h"
#include "tests/dft/DftTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <string>
#include <thread>

using namespace dfttest;

namespace {

using cd = std::complex<double>;

// F(u, v) = Σ f(x, y) exp(−2πi (u·x / W + v·y / H)), in double precision.
cd directDft(const Plane& f, int W, int H, int u, int v) {
  const double pi = 3.14159265358979323846;
  cd sum = 0.0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double phase = -2.0 * pi * (static_cast<double>(u) * x / W + static_cast<double>(v) * y / H);
      sum += static_cast<double>(f[static_cast<std::size_t>(y) * W + x]) * std::polar(1.0, phase);
    }
  return sum;
}

// The layout documented in IppiDft.h, element by element.
class DftPackLayout : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(DftPackLayout, IsTheDocumentedOne) {
  const int W = GetParam().first, H = GetParam().second;
  const Plane f = randomPlane(W, H, 31);
  Plane p = f;
  SpecPtr s = makeSpec(W, H, IPP_FFT_NODIV_BY_ANY);
  ASSERT_EQ(forward(p, W, s.get()), ippStsNoErr);
  const double tol = 1e-5 * W * H;
  const auto pair = [&](int k, int r) {
    const std::size_t i = static_cast<std::size_t>(r) * W + 2 * k;
    return cd(p[i], p[i + 1]);
  };
  for (int r = 0; r < H; ++r)
    for (int k = 1; k < W / 2; ++k) {
      const cd e = directDft(f, W, H, k, r);
      EXPECT_NEAR(pair(k, r).real(), e.real(), tol) << "k " << k << " r " << r;
      EXPECT_NEAR(pair(k, r).imag(), e.imag(), tol) << "k " << k << " r " << r;
    }
  const auto expectPair = [&](int r, cd expected, const char* what) {
    EXPECT_NEAR(pair(0, r).real(), expected.real(), tol) << what << " row " << r;
    EXPECT_NEAR(pair(0, r).imag(), expected.imag(), tol) << what << " row " << r;
  };
  expectPair(0, cd(directDft(f, W, H, 0, 0).real(), directDft(f, W, H, W / 2, 0).real()), "A0,B0");
  if (H % 2 == 0)
    expectPair(H / 2, cd(directDft(f, W, H, 0, H / 2).real(), directDft(f, W, H, W / 2, H / 2).real()),
               "A(H/2),B(H/2)");
  for (int v = 1; v < H - v; ++v) {
    expectPair(v, directDft(f, W, H, 0, v), "A(v)");
    expectPair(H - v, directDft(f, W, H, W / 2, v), "B(v)");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DftPackLayout,
                         ::testing::Values(std::make_pair(6, 5), std::make_pair(8, 6),
                                           std::make_pair(48, 16), std::make_pair(2, 1),
                                           std::make_pair(2, 2)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

enum class Factor { One, N, OneOverN, OneOverSqrtN };

double value(Factor f, double N) {
  switch (f) {
    case Factor::N: return N;
    case Factor::OneOverN: return 1.0 / N;
    case Factor::OneOverSqrtN: return 1.0 / std::sqrt(N);
    default: return 1.0;
  }
}

struct FlagCase {
  const char* name;
  int flag;
  Factor forward;    // the forward transform is this factor times the unscaled one
  Factor roundTrip;  // inverse(forward(x)) is this factor times x
  Factor convolution;  // forward, forward, product, inverse give this factor times the convolution
};

const FlagCase kFlagCases[] = {
    {"div_inv_by_n", IPP_FFT_DIV_INV_BY_N, Factor::One, Factor::One, Factor::One},
    {"div_fwd_by_n", IPP_FFT_DIV_FWD_BY_N, Factor::OneOverN, Factor::One, Factor::OneOverN},
    {"div_by_sqrtn", IPP_FFT_DIV_BY_SQRTN, Factor::OneOverSqrtN, Factor::One, Factor::OneOverSqrtN},
    {"nodiv", IPP_FFT_NODIV_BY_ANY, Factor::One, Factor::N, Factor::N},
};

class DftFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DftFlags, ScaleAsDocumented) {
  const FlagCase& c = GetParam();
  const int W = 96, H = 112;
  const double N = static_cast<double>(W) * H;
  const Plane x = randomPlane(W, H, 41);

  Plane p = x;
  SpecPtr s = makeSpec(W, H, c.flag);
  ASSERT_EQ(forward(p, W, s.get()), ippStsNoErr);
  Plane expectedSpectrum = x;
  SpecPtr plain = makeSpec(W, H, IPP_FFT_NODIV_BY_ANY);
  ASSERT_EQ(forward(expectedSpectrum, W, plain.get()), ippStsNoErr);
  for (float& e : expectedSpectrum) e = static_cast<float>(e * value(c.forward, N));
  EXPECT_LE(maxAbsDiff(p, expectedSpectrum), 1e-6 * maxAbs(expectedSpectrum)) << c.name;

  ASSERT_EQ(inverse(p, W, s.get()), ippStsNoErr);
  Plane expected = x;
  for (float& e : expected) e = static_cast<float>(e * value(c.roundTrip, N));
  EXPECT_LE(maxAbsDiff(p, expected), 1e-5 * maxAbs(expected)) << c.name;
}

TEST_P(DftFlags, ScaleTheConvolutionAsDocumented) {
  const FlagCase& c = GetParam();
  const int W = 48, H = 80;
  const Plane P = randomPlane(W, H, 43, 0.0f, 1.0f, 0.3), K = randomPlane(W, H, 44);
  SpecPtr s = makeSpec(W, H, c.flag);
  Plane p = P, k = K;
  ASSERT_EQ(forward(p, W, s.get()), ippStsNoErr);
  ASSERT_EQ(forward(k, W, s.get()), ippStsNoErr);
  ASSERT_EQ(multiply(k, p, W, H), ippStsNoErr);
  ASSERT_EQ(inverse(p, W, s.get()), ippStsNoErr);
  std::vector<double> expected = convolveDirect(P, K, W, H);
  for (double& e : expected) e *= value(c.convolution, static_cast<double>(W) * H);
  EXPECT_LE(maxAbsDiff(p, expected), 1e-5 * maxAbs(expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(All, DftFlags, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DftRoundTrip, ReturnsThePlaneAtTheRendererSizes) {
  for (auto [W, H] : {std::make_pair(752, 48), std::make_pair(3008, 2160)}) {
    const Plane x = randomPlane(W, H, 51, 0.0f, 1.0f);
    Plane p = x;
    SpecPtr s = makeSpec(W, H);
    ASSERT_EQ(forward(p, W, s.get()), ippStsNoErr);
    ASSERT_EQ(inverse(p, W, s.get()), ippStsNoErr);
    EXPECT_LE(maxAbsDiff(p, x), 1e-5) << W << "x" << H;
  }
}

TEST(DftLinearity, ForwardOfACombinationIsTheCombinationOfForwards) {
  const int W = 752, H = 48;
  const Plane x = randomPlane(W, H, 61), y = randomPlane(W, H, 62);
  const float a = 0.5f, b = -2.0f;
  Plane xy(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) xy[i] = a * x[i] + b * y[i];
  SpecPtr s = makeSpec(W, H);
  Plane fx = x, fy = y;
  ASSERT_EQ(forward(fx, W, s.get()), ippStsNoErr);
  ASSERT_EQ(forward(fy, W, s.get()), ippStsNoErr);
  ASSERT_EQ(forward(xy, W, s.get()), ippStsNoErr);
  Plane combined(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) combined[i] = a * fx[i] + b * fy[i];
  EXPECT_LE(maxAbsDiff(xy, combined), 1e-5 * maxAbs(combined));
}

Plane shifted(const Plane& p, int W, int H, int dx, int dy) {
  Plane q(p.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      q[static_cast<std::size_t>((y + dy) % H) * W + (x + dx) % W] = p[static_cast<std::size_t>(y) * W + x];
  return q;
}

TEST(DftShift, ShiftingTheHighlightsShiftsTheConvolution) {
  const int W = 96, H = 112, dx = 37, dy = 101;
  const Plane P = randomPlane(W, H, 71, 0.0f, 1.0f, 0.1), K = randomPlane(W, H, 72);
  const Plane R = convolveByDft(P, K, W, H);
  const Plane Rs = convolveByDft(shifted(P, W, H, dx, dy), K, W, H);
  const Plane expected = shifted(R, W, H, dx, dy);
  EXPECT_LE(maxAbsDiff(Rs, expected), 1e-5 * maxAbs(expected));
}

TEST(DftRepeat, TheSameInputGivesTheSameBitsEveryTime) {
  const int W = 160, H = 112;
  SpecPtr s = makeSpec(W, H);
  const Plane x = randomPlane(W, H, 81);
  Plane a = x, b = randomPlane(W, H, 82), c = x;
  ASSERT_EQ(forward(a, W, s.get()), ippStsNoErr);
  ASSERT_EQ(forward(b, W, s.get()), ippStsNoErr);  // leaves other data in the scratch
  ASSERT_EQ(forward(c, W, s.get()), ippStsNoErr);
  EXPECT_EQ(a, c);
  ASSERT_EQ(inverse(a, W, s.get()), ippStsNoErr);
  ASSERT_EQ(inverse(b, W, s.get()), ippStsNoErr);
  ASSERT_EQ(inverse(c, W, s.get()), ippStsNoErr);
  EXPECT_EQ(a, c);
}

TEST(DftWorkBuffer, ANonNullOneIsIgnored) {
  const int W = 48, H = 80;
  SpecPtr s = makeSpec(W, H);
  const Plane x = randomPlane(W, H, 91);
  Plane a = x, b = x;
  Ipp8u buffer[64] = {};
  ASSERT_EQ(forward(a, W, s.get()), ippStsNoErr);
  ASSERT_EQ(ippiDFTFwd_RToPack_32f_C1IR(b.data(), 4 * W, s.get(), buffer), ippStsNoErr);
  EXPECT_EQ(a, b);
  ASSERT_EQ(inverse(a, W, s.get()), ippStsNoErr);
  ASSERT_EQ(ippiDFTInv_PackToR_32f_C1IR(b.data(), 4 * W, s.get(), buffer), ippStsNoErr);
  EXPECT_EQ(a, b);
}

TEST(DftMulPack, SquaresWhenBothOperandsAreOnePlane) {
  const int W = 48, H = 80;
  SpecPtr s = makeSpec(W, H);
  Plane p = randomPlane(W, H, 101, 0.0f, 1.0f, 0.2);
  const std::vector<double> expected = convolveDirect(p, p, W, H);
  ASSERT_EQ(forward(p, W, s.get()), ippStsNoErr);
  ASSERT_EQ(ippiMulPack_32f_C1IR(p.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H}), ippStsNoErr);
  ASSERT_EQ(inverse(p, W, s.get()), ippStsNoErr);
  EXPECT_LE(maxAbsDiff(p, expected), 1e-5 * maxAbs(expected));
}

TEST(DftMulPack, HonoursRowStepsWiderThanTheRows) {
  const int W = 18, H = 7, padS = 6, padD = 10;
  const Plane a = randomPlane(W, H, 111), b = randomPlane(W, H, 112);
  Plane dense = b;
  ASSERT_EQ(multiply(a, dense, W, H), ippStsNoErr);
  Plane ap(static_cast<std::size_t>(W + padS) * H, 7.0f), bp(static_cast<std::size_t>(W + padD) * H, 9.0f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ap[static_cast<std::size_t>(y) * (W + padS) + x] = a[static_cast<std::size_t>(y) * W + x];
      bp[static_cast<std::size_t>(y) * (W + padD) + x] = b[static_cast<std::size_t>(y) * W + x];
    }
  ASSERT_EQ(ippiMulPack_32f_C1IR(ap.data(), 4 * (W + padS), bp.data(), 4 * (W + padD), IppiSize{W, H}),
            ippStsNoErr);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x)
      EXPECT_EQ(bp[static_cast<std::size_t>(y) * (W + padD) + x], dense[static_cast<std::size_t>(y) * W + x]);
    for (int x = W; x < W + padD; ++x) EXPECT_EQ(bp[static_cast<std::size_t>(y) * (W + padD) + x], 9.0f);
  }
}

// ---- the pruned operations ----

struct RowRangeCase {
  const char* name;
  int W, H, firstRow, endRow;
};

const RowRangeCase kRowRangeCases[] = {
    {"all_rows", 96, 112, 0, 112},   {"middle", 96, 112, 3, 17},     {"top_half", 96, 112, 0, 56},
    {"first_row", 96, 112, 0, 1},    {"last_row", 96, 112, 111, 112}, {"empty", 96, 112, 5, 5},
    {"odd_height", 18, 7, 2, 5},     {"752x48_top", 752, 48, 0, 30},
};

class DftRowRange : public ::testing::TestWithParam<RowRangeCase> {};

TEST_P(DftRowRange, EqualsTheFullForwardWithTheOtherRowsZero) {
  const RowRangeCase& c = GetParam();
  SpecPtr s = makeSpec(c.W, c.H);
  const Plane x = randomPlane(c.W, c.H, 121);
  Plane zeroed = x, pruned = x;
  for (int y = 0; y < c.H; ++y)
    if (y < c.firstRow || y >= c.endRow)
      for (int i = 0; i < c.W; ++i) {
        zeroed[static_cast<std::size_t>(y) * c.W + i] = 0.0f;
        // Rows outside the range are not read at all: what they hold does not matter.
        pruned[static_cast<std::size_t>(y) * c.W + i] = std::numeric_limits<float>::quiet_NaN();
      }
  ASSERT_EQ(forward(zeroed, c.W, s.get()), ippStsNoErr);
  ASSERT_EQ(starfilterDFTFwd_RToPack_RowRange_32f_C1IR(pruned.data(), 4 * c.W, c.firstRow, c.endRow,
                                                       s.get(), nullptr),
            ippStsNoErr);
  EXPECT_EQ(pruned, zeroed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DftRowRange, ::testing::ValuesIn(kRowRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TopRowsCase {
  const char* name;
  int W, H, rows;
};

const TopRowsCase kTopRowsCases[] = {
    {"all_rows", 96, 112, 112}, {"one_row", 96, 112, 1},    {"seven_rows", 96, 112, 7},
    {"top_half", 96, 112, 56},  {"all_but_one", 96, 112, 111}, {"odd_height", 18, 7, 4},
    {"752x48", 752, 48, 33},
};

class DftTopRows : public ::testing::TestWithParam<TopRowsCase> {};

TEST_P(DftTopRows, EqualTheFullInverseInThoseRows) {
  const TopRowsCase& c = GetParam();
  SpecPtr s = makeSpec(c.W, c.H);
  Plane spectrum = randomPlane(c.W, c.H, 131);
  ASSERT_EQ(forward(spectrum, c.W, s.get()), ippStsNoErr);
  Plane full = spectrum, pruned = spectrum;
  ASSERT_EQ(inverse(full, c.W, s.get()), ippStsNoErr);
  ASSERT_EQ(starfilterDFTInv_PackToR_TopRows_32f_C1IR(pruned.data(), 4 * c.W, c.rows, s.get(), nullptr),
            ippStsNoErr);
  const std::size_t n = static_cast<std::size_t>(c.rows) * c.W;
  EXPECT_EQ(Plane(pruned.begin(), pruned.begin() + n), Plane(full.begin(), full.begin() + n)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DftTopRows, ::testing::ValuesIn(kTopRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DftPrunedConvolution, GivesTheConvolutionInTheKeptRows) {
  // The renderer's later use: highlights only in rows [r0, r1), only the top h rows kept.
  const int W = 160, H = 112, r0 = 4, r1 = 50, h = 50;
  SpecPtr s = makeSpec(W, H);
  Plane P = randomPlane(W, H, 141, 0.0f, 1.0f, 0.2);
  for (int y = 0; y < H; ++y)
    if (y < r0 || y >= r1)
      for (int x = 0; x < W; ++x) P[static_cast<std::size_t>(y) * W + x] = 0.0f;
  Plane K = randomPlane(W, H, 142);
  const std::vector<double> expected = convolveDirect(P, K, W, H);
  Plane p = P, k = K;
  ASSERT_EQ(starfilterDFTFwd_RToPack_RowRange_32f_C1IR(p.data(), 4 * W, r0, r1, s.get(), nullptr),
            ippStsNoErr);
  ASSERT_EQ(forward(k, W, s.get()), ippStsNoErr);
  ASSERT_EQ(multiply(k, p, W, H), ippStsNoErr);
  ASSERT_EQ(starfilterDFTInv_PackToR_TopRows_32f_C1IR(p.data(), 4 * W, h, s.get(), nullptr), ippStsNoErr);
  const std::size_t n = static_cast<std::size_t>(h) * W;
  EXPECT_LE(maxAbsDiff(Plane(p.begin(), p.begin() + n), std::vector<double>(expected.begin(), expected.begin() + n)),
            1e-5 * maxAbs(expected));
}

// ---- several specifications, several threads ----

TEST(DftSpecs, SeveralOfDifferentSizesLiveSideBySide) {
  SpecPtr a = makeSpec(48, 80), b = makeSpec(96, 112), c = makeSpec(48, 80);
  for (int round = 0; round < 2; ++round) {
    for (auto [s, W, H] : {std::make_tuple(a.get(), 48, 80), std::make_tuple(b.get(), 96, 112),
                           std::make_tuple(c.get(), 48, 80)}) {
      const Plane x = randomPlane(W, H, 151 + round);
      Plane p = x;
      ASSERT_EQ(forward(p, W, s), ippStsNoErr);
      ASSERT_EQ(inverse(p, W, s), ippStsNoErr);
      EXPECT_LE(maxAbsDiff(p, x), 1e-5);
    }
  }
}

TEST(DftSpecs, ThreadsWithTheirOwnSpecificationsRunAtOnce) {
  const auto work = [](int W, int H, std::uint32_t seed, double* error) {
    *error = 1.0;
    for (int round = 0; round < 3; ++round) {
      IppiDFTSpec_R_32f* s = nullptr;
      if (ippiDFTInitAlloc_R_32f(&s, IppiSize{W, H}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast)) return;
      const Plane x = randomPlane(W, H, seed + round);
      Plane p = x;
      ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, s, nullptr);
      ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, s, nullptr);
      ippiDFTFree_R_32f(s);
      *error = maxAbsDiff(p, x);
      if (*error > 1e-5) return;
    }
  };
  double e1 = 0, e2 = 0, e3 = 0;
  std::thread t1(work, 48, 80, 161, &e1), t2(work, 96, 112, 171, &e2), t3(work, 160, 48, 181, &e3);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_LE(e1, 1e-5);
  EXPECT_LE(e2, 1e-5);
  EXPECT_LE(e3, 1e-5);
}

}  // namespace
