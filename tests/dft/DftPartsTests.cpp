// The transpositions of the column pass on their own.

#include "platform/dft/DftTuning.h"
#include "platform/dft/Transpose.h"
#include "tests/dft/DftTestSupport.h"

#include <array>

using namespace dfttest;

namespace {

// Every transposition the CPU has moves the bits of the scalar one, scales only when asked, and
// writes nothing outside the block.
class DftTransposeKinds : public ::testing::TestWithParam<int> {};

// Each block shape runs twice: pass 0 uses kind 1 as reference and scales back by 0.5, and pass 1
// uses the kind under test without scaling.
TEST_P(DftTransposeKinds, MoveTheSameBitsAsTheScalarOne) {
  using Case = std::array<std::size_t, 2>;  // rows, columns
  for (auto [rows, nb] : {Case{19, 13}, Case{16, 16}, Case{7, 3}, Case{64, 40}}) {
    // Rows hold nb + 5 pairs and columns rows + 3, so both buffers extend past the block, and the
    // fills of -7 and -9 expose stray writes.
    const std::size_t srcRow = nb + 5, dstCol = rows + 3;
    const Plane src = randomPlane(static_cast<int>(2 * srcRow), static_cast<int>(rows), 401);
    Plane columns[2], back[2];
    for (int pass = 0; pass < 2; ++pass) {
      starfilter::dft::tuning().transposeKind = pass == 0 ? 1 : GetParam();
      columns[pass].assign(2 * dstCol * nb, -7.0f);
      starfilter::dft::gatherColumns(src.data(), srcRow, rows, nb, columns[pass].data(), dstCol);
      back[pass].assign(src.size(), -9.0f);
      starfilter::dft::scatterColumns(columns[pass].data(), dstCol, rows, nb, back[pass].data(), srcRow, pass == 0, 0.5f);
    }
    EXPECT_TRUE(sameBits(columns[0], columns[1])) << rows << "x" << nb;
    for (std::size_t i = 0; i < src.size(); ++i) {
      // b is the pair's index in its row: with srcRow 18, i = 70 gives 34 / 2 = 17, past nb = 13,
      // so that element must still hold -9.
      const std::size_t b = i % (2 * srcRow) / 2;
      const float expected = b >= nb ? -9.0f : src[i];
      EXPECT_EQ(back[1][i], expected) << rows << "x" << nb << " at " << i;
      EXPECT_EQ(back[0][i], b < nb ? expected * 0.5f : -9.0f) << rows << "x" << nb << " at " << i;
    }
  }
  // The tuning is shared, so later tests start from kind 0 again.
  starfilter::dft::tuning().transposeKind = 0;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DftTransposeKinds, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return std::string(info.param == 1 ? "scalar" : info.param == 2 ? "avx2" : "avx512"); });

}  // namespace
