// Forward, forward, product, inverse give the circular convolution
// R(x, y) = Σ P(i, j) · K((x − i) mod W, (y − j) mod H) with no further factor.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"

using namespace dfttest;

namespace {

using starfilter::dft::Tuning;
using starfilter::dft::tuning;

struct Shape {
  const char* name;
  int W, H;
  double density;  // share of non-zero highlights (sparse keeps the direct sum cheap)
  int columnHalves = Tuning::kRule;
};

// Multiples of 16 that are not powers of two, square and not, each row transform the width picks
// (FFTW's rows; the split by a prime: 47, 17, and 251, the largest it takes; the splits of smooth
// widths by 21, 15, 27 and 25), each column transform (one FFTW transform, or the halves that tall
// columns get and that short ones can be made to take), rows of few values (summed directly), and
// small odd sides and powers of two.
const Shape kShapes[] = {
    {"48x80", 48, 80, 1.0},        {"80x48", 80, 48, 1.0},          {"96x112", 96, 112, 1.0},
    {"160x112", 160, 112, 0.2},    {"752x48_p47", 752, 48, 0.05},   {"48x752", 48, 752, 0.05},
    {"1088x16_p17", 1088, 16, 0.05}, {"3024x8_p21", 3024, 8, 0.01}, {"64x32", 64, 32, 1.0},
    {"2x1", 2, 1, 1.0},            {"6x5", 6, 5, 1.0},              {"18x7", 18, 7, 1.0},
    {"6000x4_p15", 6000, 4, 0.01}, {"3888x4_p27", 3888, 4, 0.01},   {"10000x2_p25", 10000, 2, 0.01},
    {"502x4_p251", 502, 4, 0.05},  {"16x3104_halves", 16, 3104, 0.005},
    {"96x112_halves", 96, 112, 0.3, 1}, {"752x48_p47_halves", 752, 48, 0.05, 1}, {"6x8_halves", 6, 8, 1.0, 1},
    {"1008x32_sparse_rows", 1008, 32, 0.005},
};

class DftConvolution : public ::testing::TestWithParam<Shape> {};

TEST_P(DftConvolution, EqualsTheDirectSumAndTheInverseUndoesTheForward) {
  const Shape& c = GetParam();
  tuning().columnHalves = c.columnHalves;
  SpecPtr s = makeSpec(c.W, c.H);
  tuning().columnHalves = Tuning::kRule;
  const Plane P = randomPlane(c.W, c.H, 11, 0.0f, 1.0f, c.density), K = randomPlane(c.W, c.H, 12);
  const std::vector<double> expected = convolveDirect(P, K, c.W, c.H);
  ASSERT_GT(maxAbs(expected), 0.0);
  EXPECT_LE(maxAbsDiff(convolveByDft(P, K, c.W, c.H, s.get()), expected), 1e-5 * maxAbs(expected));
  Plane p = K;
  ASSERT_EQ(forward(p, c.W, s.get()), ippStsNoErr);
  ASSERT_EQ(inverse(p, c.W, s.get()), ippStsNoErr);
  EXPECT_LE(maxAbsDiff(p, K), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DftConvolution, ::testing::ValuesIn(kShapes), kCaseName);

// A highlight v at (i, j) and a kernel whose one element k is at (kx, ky) give v·k at
// ((i + kx) mod W, (j + ky) mod H) and about 0 elsewhere; -1 stands for W − 1 (or H − 1).
struct Impulse {
  const char* name;
  int W, H, i, j, kx, ky, ex, ey;
};

const Impulse kImpulses[] = {
    {"origin_kernel", 48, 80, 10, 20, 0, 0, 10, 20},
    {"left_one_column", 48, 80, 10, 20, -1, 0, 9, 20},
    {"left_wraps_from_column0", 48, 80, 0, 20, -1, 0, -1, 20},
    {"up_wraps_from_row0", 48, 80, 10, 0, 0, -1, 10, -1},
    {"origin_kernel_752", 752, 48, 700, 47, 0, 0, 700, 47},
    {"left_wraps_from_column0_752", 752, 48, 0, 5, -1, 0, -1, 5},
};

class DftImpulse : public ::testing::TestWithParam<Impulse> {};

TEST_P(DftImpulse, MovesTheHighlightByTheKernelOffset) {
  const Impulse& c = GetParam();
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>(y < 0 ? c.H - 1 : y) * c.W + (x < 0 ? c.W - 1 : x);
  };
  Plane P(static_cast<std::size_t>(c.W) * c.H, 0.0f), K = P;
  P[at(c.i, c.j)] = 0.75f;
  K[at(c.kx, c.ky)] = 1.5f;
  SpecPtr s = makeSpec(c.W, c.H);
  Plane R = convolveByDft(P, K, c.W, c.H, s.get());
  EXPECT_NEAR(R[at(c.ex, c.ey)], 0.75 * 1.5, 1e-5);
  R[at(c.ex, c.ey)] = 0.0f;
  EXPECT_LE(maxAbs(R), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, DftImpulse, ::testing::ValuesIn(kImpulses), kCaseName);

// A film tool must give the same bits for the same frame every time: the plans of a size, made
// afresh without any of FFTW's wisdom, and reused with other data in between, change no bit.
TEST(DftDeterminism, FreshPlansAndReusedSpecsGiveTheSameBits) {
  for (auto [W, H] : {std::pair(752, 48), std::pair(3024, 8), std::pair(96, 112), std::pair(6, 5), std::pair(16, 3104)}) {
    const Plane P = randomPlane(W, H, 13, 0.0f, 1.0f), K = randomPlane(W, H, 14);
    starfilter::dft::forgetWisdom();
    const Plane first = convolveByDft(P, K, W, H, makeSpec(W, H).get());
    starfilter::dft::forgetWisdom();
    SpecPtr s = makeSpec(W, H);
    const Plane second = convolveByDft(P, K, W, H, s.get());
    convolveByDft(K, P, W, H, s.get());  // leaves other data in the scratch
    EXPECT_TRUE(sameBits(first, second)) << W << "x" << H;
    EXPECT_TRUE(sameBits(second, convolveByDft(P, K, W, H, s.get()))) << W << "x" << H;
  }
}

}  // namespace
