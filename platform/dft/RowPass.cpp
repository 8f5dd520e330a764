// The row pass of the 2-D DFT (see IppiDft.cpp): each row in place into its row pack and back.

#include "platform/dft/DftSpec.h"
#include "platform/dft/DftTuning.h"
#include "platform/dft/SparseRowDft.h"
#include "platform/dft/SplitRealDft.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace starfilter::dft {

namespace {

bool isPrime(int n) {
  for (int d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return n >= 2;
}

}  // namespace

int rowFactorFor(int width) {
  int factors[64];
  const int count = SplitRealDft::factors(width, factors, 64);
  // A prime of 17 or more: FFTW has no codelet for it and runs a generic or Bluestein pass, 2 to
  // 5 times slower per row than the split (3008 = 64·47: 28 against 13 us per row).
  for (int i = count - 1; i >= 0; --i)
    if (factors[i] >= 17 && isPrime(factors[i])) return factors[i];
  // Smooth widths 16·q with a long odd part q: FFTW_ESTIMATE's rows are slow there, and a split
  // by one of these (in this order of preference) was 12 to 30 % faster per row (3024 = 16·189
  // with 21: 8 against 11 us; 6000 = 16·375 with 15: 21 against 26 us). Wider powers of two
  // (4320 = 32·135) and shorter odd parts measured no better than FFTW's rows, or worse.
  const int q = width / 16;
  if (width % 16 == 0 && q % 2 == 1 && q >= 135)
    for (int p : {21, 15, 27, 25})
      if (q % p == 0) return p;
  return 0;
}

// The direct sum costs about 0.19 ns per value and element of the row, a row transform 3.5 to
// 4.5 ns per element at 3008 and 6000 (break-even at 18 to 24 values); narrow rows transform in
// a few microseconds anyway.
int sparseRowLimitFor(int width) { return width >= 512 ? 16 : 0; }

namespace {

enum class RowKind { PositiveZeros, Zeros, Sparse, Dense };

// A row's values, as far as the sparse transform can use them.
struct RowScan {
  RowKind kind = RowKind::Dense;
  int count = 0;
  int columns[SparseRowDft::kMaxValues];
  float values[SparseRowDft::kMaxValues];
};

// Whether a row is all +0 (already its own row pack), all zero with some -0, holds at most
// `limit` values (<= kMaxValues; collected), or more. Chunks of zeros are passed over whole, so
// that a nearly empty row costs little more than reading it.
void scanRow(const float* row, std::size_t n, int limit, RowScan& scan) {
  constexpr std::size_t kChunk = 16;
  std::uint32_t all = 0;
  scan.count = 0;
  for (std::size_t x0 = 0; x0 < n; x0 += kChunk) {
    const std::size_t x1 = std::min(n, x0 + kChunk);
    std::uint32_t chunk = 0;
    for (std::size_t x = x0; x < x1; ++x) {
      std::uint32_t u;
      std::memcpy(&u, row + x, 4);
      chunk |= u;
    }
    all |= chunk;
    if (!(chunk & 0x7fffffffu)) continue;
    for (std::size_t x = x0; x < x1; ++x) {
      if (row[x] == 0.0f) continue;
      if (scan.count == limit) {
        scan.kind = RowKind::Dense;
        return;
      }
      scan.columns[scan.count] = static_cast<int>(x);
      scan.values[scan.count++] = row[x];
    }
  }
  scan.kind = scan.count ? RowKind::Sparse : all == 0 ? RowKind::PositiveZeros : RowKind::Zeros;
}

// -0 + +0 is +0 and every other value is kept: FFTW gives -0 for some products with zero, which
// would otherwise make a transformed zero row differ from a skipped one.
void positiveZeros(float* row, std::size_t n) {
  for (std::size_t x = 0; x < n; ++x) row[x] += 0.0f;
}

void transformRow(const Spec* s, float* row) {
  const std::size_t W = static_cast<std::size_t>(s->width);
  if (s->split) {
    s->split->forward(row, row);
    return;
  }
  std::memcpy(s->rowReal, row, W * sizeof(float));
  fftwf_execute_dft_r2c(s->rowFwd, s->rowReal, s->rowSpec);
  row[0] = s->rowSpec[0][0];
  row[1] = s->rowSpec[s->half][0];
  std::memcpy(row + 2, s->rowSpec + 1, (W - 2) * sizeof(float));
}

}  // namespace

void rowsForward(const Spec* s, float* plane) {
  const std::size_t W = static_cast<std::size_t>(s->width);
  const bool skip = tuning().skipZeroRows;
  RowScan scan;
  for (int r = 0; r < s->height; ++r) {
    float* row = plane + static_cast<std::size_t>(r) * W;
    scanRow(row, W, s->sparse ? s->sparseLimit : 0, scan);
    if (!skip && (scan.kind == RowKind::PositiveZeros || scan.kind == RowKind::Zeros)) scan.kind = RowKind::Dense;
    switch (scan.kind) {
      case RowKind::PositiveZeros:
        break;
      case RowKind::Zeros:
        std::memset(row, 0, W * sizeof(float));
        break;
      case RowKind::Sparse:
        s->sparse->forward(scan.columns, scan.values, scan.count, row);
        break;
      case RowKind::Dense:
        transformRow(s, row);
        positiveZeros(row, W);
        break;
    }
  }
}

void rowsInverse(const Spec* s, float* plane) {
  const std::size_t W = static_cast<std::size_t>(s->width);
  const int half = s->half;
  if (s->split) {
    for (int r = 0; r < s->height; ++r) {
      float* row = plane + static_cast<std::size_t>(r) * W;
      s->split->inverse(row, row, s->scaleInv ? s->invScale : 1.0f);
    }
    return;
  }
  for (int r = 0; r < s->height; ++r) {
    float* row = plane + static_cast<std::size_t>(r) * W;
    s->rowSpec[0][0] = row[0];
    s->rowSpec[0][1] = 0.0f;
    s->rowSpec[half][0] = row[1];
    s->rowSpec[half][1] = 0.0f;
    std::memcpy(s->rowSpec + 1, row + 2, (W - 2) * sizeof(float));
    fftwf_execute_dft_c2r(s->rowInv, s->rowSpec, s->rowReal);
    if (s->scaleInv) {
      const float k = s->invScale;
      const float* src = s->rowReal;
      for (std::size_t x = 0; x < W; ++x) row[x] = src[x] * k;
    } else {
      std::memcpy(row, s->rowReal, W * sizeof(float));
    }
  }
}

namespace {

// FFTW's r2c / c2r (factor 0) or the split real DFT with odd factor p, installed into s.
bool installRows(Spec* s, int factor) {
  const int W = s->width;
  if (factor == 0) {
    s->rowReal = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(W)));
    s->rowSpec = static_cast<fftwf_complex*>(
        fftwf_malloc(sizeof(fftwf_complex) * (static_cast<std::size_t>(s->half) + 1)));
    if (s->rowReal && s->rowSpec && memoryAvailable(s->plannerRoom))
      s->rowFwd = fftwf_plan_dft_r2c_1d(W, s->rowReal, s->rowSpec, kPlannerFlags);
    if (s->rowFwd && memoryAvailable(s->plannerRoom))
      s->rowInv = fftwf_plan_dft_c2r_1d(W, s->rowSpec, s->rowReal, kPlannerFlags);
  } else {
    s->split = new (std::nothrow) SplitRealDft;
    if (s->split && !s->split->init(W, factor, kPlannerFlags, s->plannerRoom)) {
      delete s->split;
      s->split = nullptr;
    }
  }
  s->rowFactor = factor;
  return factor == 0 ? s->rowFwd && s->rowInv : s->split != nullptr;
}

bool chooseRows(Spec* s) {
  const int wanted = tuning().rowFactor;
  int factor = rowFactorFor(s->width);
  if (wanted == 0 || (wanted > 0 && s->width % (2 * wanted) == 0)) factor = wanted;
  return installRows(s, factor);
}

bool installSparseRows(Spec* s) {
  const int wanted = tuning().sparseRowLimit;
  s->sparseLimit = wanted == Tuning::kRule ? sparseRowLimitFor(s->width)
                                                            : std::min(wanted, SparseRowDft::kMaxValues);
  if (s->sparseLimit <= 0) return true;
  s->sparse = new (std::nothrow) SparseRowDft;
  return s->sparse && s->sparse->init(s->width);
}

}  // namespace

bool setUpRowPass(Spec* s) { return chooseRows(s) && installSparseRows(s); }

void releaseRowPass(Spec* s) {
  for (fftwf_plan p : {s->rowFwd, s->rowInv})
    if (p) fftwf_destroy_plan(p);
  delete s->split;  // destroys FFTW plans of its own
  delete s->sparse;
  fftwf_free(s->rowReal);
  fftwf_free(s->rowSpec);
}

}  // namespace starfilter::dft
