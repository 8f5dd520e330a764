/*
 * Copies a block of complex numbers (pairs of floats, handled as 8-byte units) between a row-major
 * layout and a transposed one. gatherColumns takes rows × nb numbers from rows srcRow apart and
 * writes number b of row j to dst[b·dstCol + j]; scatterColumns does the reverse and can scale by
 * k. Each call goes through impl(), which picks a scalar, AVX2 or AVX-512 path from the CPU's
 * features and the tuning. The vector paths transpose 4 × 4 or 8 × 8 tiles in registers, hand
 * ragged edges to the one-number-at-a-time copies, and prefetch the strided rows kAhead rows
 * ahead.
 */
#include "platform/dft/Transpose.h"

#include "platform/dft/DftTuning.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 reports its own AVX-512 intrinsics (_mm512_castps_pd and friends) as reading an
// uninitialised __Y; they do not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#define STARFILTER_X86 1
#endif

namespace starfilter::dft {

namespace {

constexpr std::size_t kAhead = 16;  // rows fetched ahead: the rows of a block lie a page apart,
                                    // which no hardware prefetcher follows

inline void prefetchRows(const float* base, std::size_t stride, std::size_t from, std::size_t to,
                         std::size_t nb, bool forWrite) {
  // Strides count complex numbers, hence 2·stride floats per row. One prefetch per 64-byte step of
  // each row's nb·8 bytes. With from >= to nothing is fetched.
  for (std::size_t r = from; r < to; ++r) {
    const char* p = reinterpret_cast<const char*>(base + 2 * stride * r);
    for (std::size_t off = 0; off < nb * 8; off += 64) {
      // The read/write hint of __builtin_prefetch must be a compile-time constant, so the flag
      // picks between two calls.
      if (forWrite)
        __builtin_prefetch(p + off, 1);
      else
        __builtin_prefetch(p + off, 0);
    }
  }
}

// The part [j0, j1) × [b0, b1) one number at a time.
void gatherRect(const float* src, std::size_t srcRow, std::size_t j0, std::size_t j1,
                std::size_t b0, std::size_t b1, float* dst, std::size_t dstCol) {
  // b is the outer loop, so writes run along one dst row. memcpy of 8 bytes moves a whole complex
  // number with no float-by-float access.
  for (std::size_t b = b0; b < b1; ++b)
    for (std::size_t j = j0; j < j1; ++j) std::memcpy(dst + 2 * (b * dstCol + j), src + 2 * (j * srcRow + b), 8);
}

void scatterRect(const float* src, std::size_t srcCol, std::size_t j0, std::size_t j1,
                 std::size_t b0, std::size_t b1, float* dst, std::size_t dstRow, bool scaled,
                 float k) {
  // The mirror of gatherRect: src is read as columns srcCol apart, and j is the outer loop so
  // writes run along dst row j.
  for (std::size_t j = j0; j < j1; ++j)
    for (std::size_t b = b0; b < b1; ++b) {
      const float* s = src + 2 * (b * srcCol + j);
      float* d = dst + 2 * (j * dstRow + b);
      // Scaling multiplies the real and imaginary parts alike. Unscaled numbers are copied bit for
      // bit.
      if (scaled) {
        d[0] = s[0] * k;
        d[1] = s[1] * k;
      } else {
        std::memcpy(d, s, 8);
      }
    }
}

constexpr std::size_t kScalarTile = 8;

void gatherScalar(const float* src, std::size_t srcRow, std::size_t rows, std::size_t nb,
                  float* dst, std::size_t dstCol) {
  for (std::size_t j0 = 0; j0 < rows; j0 += kScalarTile) {
    // The last tile is clamped: rows = 20 gives tiles [0, 8), [8, 16), [16, 20).
    const std::size_t j1 = j0 + kScalarTile < rows ? j0 + kScalarTile : rows;
    // With rows = 20 and j0 = 0, rows 16..19 are fetched. For j0 = 8, p0 = 24 exceeds p1 = 20, so
    // nothing is fetched.
    const std::size_t p0 = j0 + kAhead, p1 = p0 + kScalarTile < rows ? p0 + kScalarTile : rows;
    prefetchRows(src, srcRow, p0, p1, nb, false);
    gatherRect(src, srcRow, j0, j1, 0, nb, dst, dstCol);
  }
}

void scatterScalar(const float* src, std::size_t srcCol, std::size_t rows, std::size_t nb,
                   float* dst, std::size_t dstRow, bool scaled, float k) {
  for (std::size_t j0 = 0; j0 < rows; j0 += kScalarTile) {
    const std::size_t j1 = j0 + kScalarTile < rows ? j0 + kScalarTile : rows;
    const std::size_t p0 = j0 + kAhead, p1 = p0 + kScalarTile < rows ? p0 + kScalarTile : rows;
    // The strided side of a scatter is the destination, so its rows get write prefetches.
    prefetchRows(dst, dstRow, p0, p1, nb, true);
    scatterRect(src, srcCol, j0, j1, 0, nb, dst, dstRow, scaled, k);
  }
}

#if STARFILTER_X86

// 8 × 8 complex numbers (as 64-bit lanes): r[i] is row i on entry and column i on return.
__attribute__((target("avx512f"))) inline void transpose8(__m512d r[8]) {
  // Each __m512d holds eight complex numbers. After the unpacks, 128-bit lane L of a0 holds column
  // 2L of rows 0 and 1, and a1 holds column 2L + 1. a2/a3, a4/a5 and a6/a7 do the same for rows
  // 2–3, 4–5 and 6–7.
  const __m512d a0 = _mm512_unpacklo_pd(r[0], r[1]), a1 = _mm512_unpackhi_pd(r[0], r[1]);
  const __m512d a2 = _mm512_unpacklo_pd(r[2], r[3]), a3 = _mm512_unpackhi_pd(r[2], r[3]);
  const __m512d a4 = _mm512_unpacklo_pd(r[4], r[5]), a5 = _mm512_unpackhi_pd(r[4], r[5]);
  const __m512d a6 = _mm512_unpacklo_pd(r[6], r[7]), a7 = _mm512_unpackhi_pd(r[6], r[7]);
  // 0x88 takes 128-bit lanes (0, 2) of each operand, 0xDD lanes (1, 3).
  const __m512d b0 = _mm512_shuffle_f64x2(a0, a2, 0x88), b1 = _mm512_shuffle_f64x2(a0, a2, 0xDD);
  const __m512d b2 = _mm512_shuffle_f64x2(a1, a3, 0x88), b3 = _mm512_shuffle_f64x2(a1, a3, 0xDD);
  const __m512d b4 = _mm512_shuffle_f64x2(a4, a6, 0x88), b5 = _mm512_shuffle_f64x2(a4, a6, 0xDD);
  const __m512d b6 = _mm512_shuffle_f64x2(a5, a7, 0x88), b7 = _mm512_shuffle_f64x2(a5, a7, 0xDD);
  // b0 holds rows 0–3 of columns 0 and 4, and b4 the same for rows 4–7, so 0x88 yields column 0
  // and 0xDD column 4. b1/b5 give columns 2 and 6, b2/b6 columns 1 and 5, and b3/b7 columns 3 and
  // 7.
  r[0] = _mm512_shuffle_f64x2(b0, b4, 0x88);
  r[4] = _mm512_shuffle_f64x2(b0, b4, 0xDD);
  r[2] = _mm512_shuffle_f64x2(b1, b5, 0x88);
  r[6] = _mm512_shuffle_f64x2(b1, b5, 0xDD);
  r[1] = _mm512_shuffle_f64x2(b2, b6, 0x88);
  r[5] = _mm512_shuffle_f64x2(b2, b6, 0xDD);
  r[3] = _mm512_shuffle_f64x2(b3, b7, 0x88);
  r[7] = _mm512_shuffle_f64x2(b3, b7, 0xDD);
}

__attribute__((target("avx512f"))) void gather512(const float* src, std::size_t srcRow,
                                                  std::size_t rows, std::size_t nb, float* dst,
                                                  std::size_t dstCol) {
  // Only whole 8 × 8 tiles go through registers. For rows = 20 and nb = 13, two 8-row strips each
  // get one tile plus columns 8..12 by gatherRect, and rows 16..19 are copied whole at the end.
  const std::size_t rows8 = rows / 8 * 8, nb8 = nb / 8 * 8;
  for (std::size_t j0 = 0; j0 < rows8; j0 += 8) {
    const std::size_t p0 = j0 + kAhead, p1 = p0 + 8 < rows ? p0 + 8 : rows;
    prefetchRows(src, srcRow, p0, p1, nb, false);
    for (std::size_t b0 = 0; b0 < nb8; b0 += 8) {
      __m512d r[8];
      for (std::size_t i = 0; i < 8; ++i) {
        r[i] = _mm512_loadu_pd(src + 2 * ((j0 + i) * srcRow + b0));
      }
      transpose8(r);
      // Column i of the tile becomes part of dst row b0 + i.
      for (std::size_t i = 0; i < 8; ++i) _mm512_storeu_pd(dst + 2 * ((b0 + i) * dstCol + j0), r[i]);
    }
    gatherRect(src, srcRow, j0, j0 + 8, nb8, nb, dst, dstCol);
  }
  gatherRect(src, srcRow, rows8, rows, 0, nb, dst, dstCol);
}

__attribute__((target("avx512f"))) void scatter512(const float* src, std::size_t srcCol,
                                                   std::size_t rows, std::size_t nb, float* dst,
                                                   std::size_t dstRow, bool scaled, float k) {
  const std::size_t rows8 = rows / 8 * 8, nb8 = nb / 8 * 8;
  const __m512 kv = _mm512_set1_ps(k);
  for (std::size_t j0 = 0; j0 < rows8; j0 += 8) {
    const std::size_t p0 = j0 + kAhead, p1 = p0 + 8 < rows ? p0 + 8 : rows;
    prefetchRows(dst, dstRow, p0, p1, nb, true);
    for (std::size_t b0 = 0; b0 < nb8; b0 += 8) {
      __m512d r[8];
      // Here the tile is read as columns of src (b0 + i), each contiguous in j, and stored as rows
      // j0 + i of dst.
      for (std::size_t i = 0; i < 8; ++i) r[i] = _mm512_loadu_pd(src + 2 * ((b0 + i) * srcCol + j0));
      transpose8(r);
      for (std::size_t i = 0; i < 8; ++i) {
        __m512d v = r[i];
        // The eight double lanes are reread as sixteen floats, so one multiply scales both parts
        // of every number by k.
        if (scaled) v = _mm512_castps_pd(_mm512_mul_ps(_mm512_castpd_ps(v), kv));
        _mm512_storeu_pd(dst + 2 * ((j0 + i) * dstRow + b0), v);
      }
    }
    scatterRect(src, srcCol, j0, j0 + 8, nb8, nb, dst, dstRow, scaled, k);
  }
  scatterRect(src, srcCol, rows8, rows, 0, nb, dst, dstRow, scaled, k);
}

// 4 × 4 complex numbers: r[i] is row i on entry and column i on return.
__attribute__((target("avx2"))) inline void transpose4(__m256d r[4]) {
  const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
  const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
  // 0x20 joins the low 128-bit halves of t0 and t2 (column 0 or 1 of all four rows), and 0x31
  // joins the high halves (column 2 or 3).
  r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

__attribute__((target("avx2"))) void gather256(const float* src, std::size_t srcRow,
                                               std::size_t rows, std::size_t nb, float* dst,
                                               std::size_t dstCol) {
  // The same tiling as the AVX-512 path with 4 × 4 tiles. Leftover columns and rows go to
  // gatherRect.
  const std::size_t rows4 = rows / 4 * 4, nb4 = nb / 4 * 4;
  for (std::size_t j0 = 0; j0 < rows4; j0 += 4) {
    const std::size_t p0 = j0 + kAhead, p1 = p0 + 4 < rows ? p0 + 4 : rows;
    prefetchRows(src, srcRow, p0, p1, nb, false);
    for (std::size_t b0 = 0; b0 < nb4; b0 += 4) {
      __m256d r[4];
      for (std::size_t i = 0; i < 4; ++i)
        r[i] = _mm256_loadu_pd(reinterpret_cast<const double*>(src + 2 * ((j0 + i) * srcRow + b0)));
      transpose4(r);
      for (std::size_t i = 0; i < 4; ++i)
        _mm256_storeu_pd(reinterpret_cast<double*>(dst + 2 * ((b0 + i) * dstCol + j0)), r[i]);
    }
    gatherRect(src, srcRow, j0, j0 + 4, nb4, nb, dst, dstCol);
  }
  gatherRect(src, srcRow, rows4, rows, 0, nb, dst, dstCol);
}

__attribute__((target("avx2"))) void scatter256(const float* src, std::size_t srcCol,
                                                std::size_t rows, std::size_t nb, float* dst,
                                                std::size_t dstRow, bool scaled, float k) {
  const std::size_t rows4 = rows / 4 * 4, nb4 = nb / 4 * 4;
  const __m256 kv = _mm256_set1_ps(k);
  for (std::size_t j0 = 0; j0 < rows4; j0 += 4) {
    const std::size_t p0 = j0 + kAhead, p1 = p0 + 4 < rows ? p0 + 4 : rows;
    prefetchRows(dst, dstRow, p0, p1, nb, true);
    for (std::size_t b0 = 0; b0 < nb4; b0 += 4) {
      __m256d r[4];
      for (std::size_t i = 0; i < 4; ++i)
        r[i] = _mm256_loadu_pd(reinterpret_cast<const double*>(src + 2 * ((b0 + i) * srcCol + j0)));
      transpose4(r);
      for (std::size_t i = 0; i < 4; ++i) {
        __m256d v = r[i];
        if (scaled) v = _mm256_castps_pd(_mm256_mul_ps(_mm256_castpd_ps(v), kv));
        _mm256_storeu_pd(reinterpret_cast<double*>(dst + 2 * ((j0 + i) * dstRow + b0)), v);
      }
    }
    scatterRect(src, srcCol, j0, j0 + 4, nb4, nb, dst, dstRow, scaled, k);
  }
  scatterRect(src, srcCol, rows4, rows, 0, nb, dst, dstRow, scaled, k);
}

#endif  // STARFILTER_X86

using GatherFn = void (*)(const float*, std::size_t, std::size_t, std::size_t, float*, std::size_t);
using ScatterFn = void (*)(const float*, std::size_t, std::size_t, std::size_t, float*, std::size_t,
                           bool, float);

// One gather, one scatter and the name transposeKind reports. All three entries use the same
// vector width.
struct Impl {
  GatherFn gather;
  ScatterFn scatter;
  const char* kind;
};

constexpr Impl kScalar{gatherScalar, scatterScalar, "scalar"};
#if STARFILTER_X86
constexpr Impl kAvx2{gather256, scatter256, "avx2"};
constexpr Impl kAvx512{gather512, scatter512, "avx512f"};
#endif

struct Cpu {
  bool avx2 = false, avx512f = false;
  Cpu() {
#if STARFILTER_X86
    // Fills the feature data that __builtin_cpu_supports reads. Off x86 both flags stay false.
    __builtin_cpu_init();
    avx2 = __builtin_cpu_supports("avx2");
    avx512f = __builtin_cpu_supports("avx512f");
#endif
  }
};

// The widest the CPU has, or the one the tuning asks for when the CPU has that.
const Impl& impl() {
  // A function-local static, so the CPU is probed once, on the first call.
  static const Cpu cpu;
  // 3 asks for AVX-512 and 2 for AVX2. 0 takes the widest available. Any other value, or a request
  // the CPU cannot meet, ends in the scalar path.
  const int wanted = tuning().transposeKind;
#if STARFILTER_X86
  if (wanted == 3 && cpu.avx512f) return kAvx512;
  if (wanted == 2 && cpu.avx2) return kAvx2;
  if (wanted == 0 && cpu.avx512f) return kAvx512;
  if (wanted == 0 && cpu.avx2) return kAvx2;
#else
  (void)wanted;
  (void)cpu;
#endif
  return kScalar;
}

}  // namespace

void gatherColumns(const float* src, std::size_t srcRow, std::size_t rows, std::size_t nb,
                   float* dst, std::size_t dstCol) {
  // The choice is made again on each call, from the tuning value and the cached CPU flags.
  impl().gather(src, srcRow, rows, nb, dst, dstCol);
}

void scatterColumns(const float* src, std::size_t srcCol, std::size_t rows, std::size_t nb,
                    float* dst, std::size_t dstRow, bool scaled, float k) {
  impl().scatter(src, srcCol, rows, nb, dst, dstRow, scaled, k);
}

// The name of the path that gatherColumns and scatterColumns would take now.
const char* transposeKind() { return impl().kind; }

}  // namespace starfilter::dft
