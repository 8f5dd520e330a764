// Forward, forward, product, inverse give the circular convolution
// R(x, y) = Σ P(i, j) · K((x − i) mod W, (y − j) mod H) with no further factor, and the same bits
// every time.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"

#include <iterator>
#include <thread>
#include <utility>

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

// Random planes reach every spectral element and every wrap of the kernel's offsets.
class DftConvolution : public ::testing::TestWithParam<Shape> {};

TEST_P(DftConvolution, EqualsTheDirectSum) {
  const Shape& c = GetParam();
  tuning().columnHalves = c.columnHalves;
  SpecPtr s = makeSpec(c.W, c.H);
  tuning().columnHalves = Tuning::kRule;
  const Plane P = randomPlane(c.W, c.H, 11, 0.0f, 1.0f, c.density), K = randomPlane(c.W, c.H, 12);
  const std::vector<double> expected = convolveDirect(P, K, c.W, c.H);
  ASSERT_GT(maxAbs(expected), 0.0);
  EXPECT_LE(maxAbsDiff(convolveByDft(P, K, c.W, c.H, s.get()), expected), 1e-5 * maxAbs(expected));
}

INSTANTIATE_TEST_SUITE_P(Shapes, DftConvolution, ::testing::ValuesIn(kShapes), kCaseName);

// A film tool must give the same bits for the same frame every time: the plans of a size, made
// afresh without any of FFTW's wisdom, made and run in several threads at once and reused with other
// data in between, change no bit.
TEST(DftDeterminism, FreshPlansThreadsAndReusedSpecsGiveTheSameBits) {
  const std::pair<int, int> sizes[] = {{752, 48}, {3024, 8}, {96, 112}, {6, 5}, {16, 3104}, {48, 80}};
  const auto planes = [](int W, int H) { return std::pair(randomPlane(W, H, 13, 0.0f, 1.0f), randomPlane(W, H, 14)); };
  std::vector<Plane> first;
  for (auto [W, H] : sizes) {
    starfilter::dft::forgetWisdom();
    const auto [P, K] = planes(W, H);
    first.push_back(convolveByDft(P, K, W, H, makeSpec(W, H).get()));
  }
  starfilter::dft::forgetWisdom();
  bool same[std::size(sizes)] = {};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(sizes); ++i)
    threads.emplace_back([&, i] {
      const auto [W, H] = sizes[i];
      const auto [P, K] = planes(W, H);
      SpecPtr s = makeSpec(W, H);
      same[i] = sameBits(convolveByDft(P, K, W, H, s.get()), first[i]);
      convolveByDft(K, P, W, H, s.get());  // leaves other data in the scratch
      same[i] = same[i] && sameBits(convolveByDft(P, K, W, H, s.get()), first[i]);
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(sizes); ++i) EXPECT_TRUE(same[i]) << sizes[i].first << "x" << sizes[i].second;
}

}  // namespace
