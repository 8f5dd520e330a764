// Moving a block of columns of complex numbers between the plane (row-major) and the column
// scratch of the DFT's column pass (each column contiguous). A complex number is 8 bytes, moved
// whole; the work is a transposition, done in 8 × 8 (AVX-512) or 4 × 4 (AVX2) tiles where the CPU
// has them, one number at a time otherwise. The results are the same bits on every path.

#ifndef STARFILTER_PLATFORM_DFT_TRANSPOSE_H
#define STARFILTER_PLATFORM_DFT_TRANSPOSE_H

#include <cstddef>

namespace starfilter::dft {

// Rows [0, rows) of nb complex columns: src row-major (row r, column b at src + 2·(r·srcRow + b)),
// dst column-major (dst + 2·(b·dstCol + r)).
void gatherColumns(const float* src, std::size_t srcRow, std::size_t rows, std::size_t nb,
                   float* dst, std::size_t dstCol);

// The reverse: rows [0, rows) of nb columns from column-major src into row-major dst, every float
// times k when scaled.
void scatterColumns(const float* src, std::size_t srcCol, std::size_t rows, std::size_t nb,
                    float* dst, std::size_t dstRow, bool scaled, float k);

// Which implementation runs: "avx512f", "avx2" or "scalar" (see Tuning::transposeKind).
const char* transposeKind();

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_TRANSPOSE_H
