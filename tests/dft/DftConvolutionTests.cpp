// The convolution contract of spec Part 1.101: forward, forward, product, inverse give the circular
// convolution R(x, y) = Σ P(i, j) · K((x − i) mod W, (y − j) mod H) with no further factor.

#include "platform/dft/DftTuning.h"
#include "platform/dft/IppiDft.h"
#include "tests/dft/DftTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>

using namespace dfttest;

namespace {

struct ConvolutionCase {
  const char* name;
  int W, H;
  double density;  // share of non-zero highlight elements (sparse keeps the direct sum cheap)
};

// Sides are multiples of 16 and not powers of two (752 = 16 × 47, the renderer's 1080p size), then
// a few other even widths, odd heights and powers of two, which the library handles as well.
const ConvolutionCase kConvolutionCases[] = {
    {"48x80", 48, 80, 1.0},
    {"80x48", 80, 48, 1.0},
    {"96x112", 96, 112, 1.0},
    {"752x48", 752, 48, 0.05},
    {"48x752", 48, 752, 0.05},
    {"752x752", 752, 752, 2e-4},
    {"160x112", 160, 112, 0.2},
    {"3008x2160", 3008, 2160, 1.5e-6},
    {"2x1", 2, 1, 1.0},
    {"2x2", 2, 2, 1.0},
    {"4x3", 4, 3, 1.0},
    {"6x5", 6, 5, 1.0},
    {"18x7", 18, 7, 1.0},
    {"10x1", 10, 1, 1.0},
    {"16x16", 16, 16, 1.0},
    {"64x32", 64, 32, 1.0},
};

// The implementation choices the library makes per size (row transform, transposition), each
// forced in turn: whichever it picks, the convolution is the same.
struct Config {
  const char* name;
  int rowAlgorithm, splitFactor, transposeKind;
};

const Config kConfigs[] = {
    {"chosen", 0, 0, 0},             // what the library picks by timing on this machine
    {"fftw_rows", 1, 0, 0},          // FFTW's r2c / c2r rows
    {"split_rows", 2, 0, 0},         // split real DFT, largest odd factor (47 for 752, 3008)
    {"split3_rows", 2, 3, 0},        // split real DFT with p = 3 where 3 divides the width
    {"scalar_transpose", 2, 0, 1},   // the column pass's portable transposition
    {"avx2_transpose", 0, 0, 2},     // AVX2 tiles (scalar where the CPU lacks AVX2)
};

class DftConvolution : public ::testing::TestWithParam<std::tuple<ConvolutionCase, Config>> {
 protected:
  void SetUp() override {
    const Config& c = std::get<1>(GetParam());
    auto& t = starfilter::dft::tuning();
    t.rowAlgorithm = c.rowAlgorithm;
    t.splitFactor = c.splitFactor;
    t.transposeKind = c.transposeKind;
  }
  void TearDown() override { starfilter::dft::tuning() = starfilter::dft::Tuning(); }
};

TEST_P(DftConvolution, EqualsDirectDoublePrecisionSum) {
  const ConvolutionCase& c = std::get<0>(GetParam());
  const Plane P = randomPlane(c.W, c.H, 11, 0.0f, 1.0f, c.density);
  const Plane K = randomPlane(c.W, c.H, 12, -1.0f, 1.0f);
  const Plane R = convolveByDft(P, K, c.W, c.H);
  const std::vector<double> expected = convolveDirect(P, K, c.W, c.H);
  const double scale = maxAbs(expected);
  ASSERT_GT(scale, 0.0);
  EXPECT_LE(maxAbsDiff(R, expected), 1e-5 * scale) << c.name << " " << std::get<1>(GetParam()).name;
}

std::string convolutionName(const ::testing::TestParamInfo<std::tuple<ConvolutionCase, Config>>& info) {
  return std::string("s") + std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, DftConvolution,
                         ::testing::Combine(::testing::ValuesIn(kConvolutionCases), ::testing::ValuesIn(kConfigs)),
                         convolutionName);

// The column pass works in blocks of columns; every block width, including ones that leave a
// narrower last block, gives the same convolution.
struct BlockCase {
  const char* name;
  int W, H, block;
};

const BlockCase kBlockCases[] = {
    {"96x112_block1", 96, 112, 1},   {"96x112_block5", 96, 112, 5},
    {"96x112_block48", 96, 112, 48}, {"96x112_block100", 96, 112, 100},
    {"752x48_block7", 752, 48, 7},   {"752x48_block32", 752, 48, 32},
    {"6x5_block2", 6, 5, 2},
};

class DftColumnBlocks : public ::testing::TestWithParam<BlockCase> {
 protected:
  void TearDown() override { starfilter::dft::tuning().columnBlock = 0; }
};

TEST_P(DftColumnBlocks, GiveTheSameConvolution) {
  const BlockCase& c = GetParam();
  starfilter::dft::tuning().columnBlock = c.block;
  const Plane P = randomPlane(c.W, c.H, 21, 0.0f, 1.0f, 0.3);
  const Plane K = randomPlane(c.W, c.H, 22, -1.0f, 1.0f);
  const Plane R = convolveByDft(P, K, c.W, c.H);
  const std::vector<double> expected = convolveDirect(P, K, c.W, c.H);
  EXPECT_LE(maxAbsDiff(R, expected), 1e-5 * maxAbs(expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Blocks, DftColumnBlocks, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Impulses (spec Part 1.101, edge cases): a highlight v at (i, j) and a kernel whose only non-zero
// element k is at (kx, ky) give v·k at ((i + kx) mod W, (j + ky) mod H) and about 0 elsewhere.
struct ImpulseCase {
  const char* name;
  int W, H;
  int i, j;    // the highlight
  int kx, ky;  // the kernel's one element; -1 stands for W − 1 (or H − 1)
  int ex, ey;  // where the product is expected; -1 stands for W − 1 (or H − 1)
};

const ImpulseCase kImpulseCases[] = {
    {"origin_kernel_48x80", 48, 80, 10, 20, 0, 0, 10, 20},
    {"left_one_column_48x80", 48, 80, 10, 20, -1, 0, 9, 20},
    {"left_wraps_from_column0_48x80", 48, 80, 0, 20, -1, 0, -1, 20},
    {"up_one_row_48x80", 48, 80, 10, 20, 0, -1, 10, 19},
    {"up_wraps_from_row0_48x80", 48, 80, 10, 0, 0, -1, 10, -1},
    {"origin_kernel_752x48", 752, 48, 700, 47, 0, 0, 700, 47},
    {"left_wraps_from_column0_752x48", 752, 48, 0, 5, -1, 0, -1, 5},
    {"origin_kernel_3008x2160", 3008, 2160, 1919, 1079, 0, 0, 1919, 1079},
    {"left_one_column_3008x2160", 3008, 2160, 1000, 500, -1, 0, 999, 500},
    {"left_wraps_from_column0_3008x2160", 3008, 2160, 0, 1079, -1, 0, -1, 1079},
    {"origin_kernel_6000x4320", 6000, 4320, 3839, 2159, 0, 0, 3839, 2159},
    {"left_wraps_from_column0_6000x4320", 6000, 4320, 0, 7, -1, 0, -1, 7},
};

class DftImpulse : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P(DftImpulse, MovesTheHighlightByTheKernelOffset) {
  const ImpulseCase& c = GetParam();
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>(y < 0 ? c.H - 1 : y) * c.W + (x < 0 ? c.W - 1 : x);
  };
  const float v = 0.75f, k = 1.5f;
  Plane P(static_cast<std::size_t>(c.W) * c.H, 0.0f), K = P;
  P[at(c.i, c.j)] = v;
  K[at(c.kx, c.ky)] = k;
  const Plane R = convolveByDft(P, K, c.W, c.H);
  const std::size_t e = at(c.ex, c.ey);
  const double tol = 1e-5 * v * k;
  EXPECT_NEAR(R[e], v * k, tol) << c.name;
  double elsewhere = 0.0;
  for (std::size_t n = 0; n < R.size(); ++n)
    if (n != e) elsewhere = std::max(elsewhere, std::fabs(static_cast<double>(R[n])));
  EXPECT_LE(elsewhere, tol) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DftImpulse, ::testing::ValuesIn(kImpulseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
