// 2-D real DFT built from 1-D transforms (see IppiDft.h for the contract and the packed layout).
//
// Forward: a row pass, then a column pass. The row pass transforms each row in place into its row
// pack, with FFTW's r2c or, where the width has an odd factor p that FFTW handles slowly (3008 =
// 64·47), with the split real DFT of SplitRealDft.h, by a fixed rule on the width (rowFactorFor).
// The column pass works on blocks of 32 of the W/2 complex columns: a block
// is transposed into a scratch where each column is contiguous (Transpose.h), transformed 16
// columns per FFTW call and transposed back. Complex column 0 holds the two real columns u = 0 and
// u = W/2 as z = a + i·b; one c2c of z gives both column spectra, which are then separated
// (A = (Z(v) + conj Z(H−v)) / 2, B = (Z(v) − conj Z(H−v)) / 2i) and packed. The inverse runs the
// same steps backwards. FFTW only ever sees our own aligned scratch (or, for the split, its own
// sub-arrays), so no plan depends on the alignment of the caller's plane.
//
// Planning: every FFTW plan is made with FFTW_ESTIMATE, and nothing is chosen by timing, so the
// same size gets the same plans, and the same plane the same bits, in every process on a machine.
// FFTW_MEASURE would take 0.1 to 0.7 s per 1-D plan at these sizes, several times a 1080p frame's
// transforms, for plans at most about 1.5x faster, and its choices vary from run to run.

#include "platform/dft/IppiDft.h"

#include "platform/dft/DftTuning.h"
#include "platform/dft/SplitRealDft.h"
#include "platform/dft/Transpose.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace starfilter::dft {

Tuning& tuning() {
  static Tuning t;
  return t;
}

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
  // 5 times slower per row than the split (3008 = 64·47: 36 against 10 us per row pair).
  for (int i = count - 1; i >= 0; --i)
    if (factors[i] >= 17 && isPrime(factors[i])) return factors[i];
  // Smooth widths 16·q with a long odd part q: FFTW_ESTIMATE's rows are slow there, and a split
  // by one of these (in this order of preference) was 12 to 30 % faster per row (3024 = 16·189
  // with 21: 8 against 11 us; 6000 = 16·375 with 15: 15 against 18 us). Wider powers of two
  // (4320 = 32·135) and shorter odd parts measured no better than FFTW's rows, or worse.
  const int q = width / 16;
  if (width % 16 == 0 && q % 2 == 1 && q >= 135)
    for (int p : {21, 15, 27, 25})
      if (q % p == 0) return p;
  return 0;
}

namespace {

// FFTW's planner (plan creation and destruction, wisdom) is not thread-safe; execution is.
std::mutex& plannerMutex() {
  static std::mutex m;
  return m;
}

// Live DFT specs, so that a stale or foreign pointer is reported instead of dereferenced.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<const void*>& registry() {
  static std::unordered_set<const void*> r;
  return r;
}

}  // namespace

}  // namespace starfilter::dft

using starfilter::dft::plannerMutex;
using starfilter::dft::registry;
using starfilter::dft::registryMutex;

struct IppiDFTSpec_R_32f {
  int width = 0;
  int height = 0;
  int half = 0;   // complex numbers per packed row
  int block = 0;  // complex columns per block of the column pass (one sweep over the rows)
  int batch = 0;  // columns per FFTW call within a block; block is a multiple of it
  bool scaleFwd = false;
  bool scaleInv = false;
  float fwdScale = 1.0f;
  float invScale = 1.0f;
  float* rowReal = nullptr;          // width floats
  fftwf_complex* rowSpec = nullptr;  // half + 1 complex
  float* colBuf = nullptr;           // block columns of height complex, each column contiguous
  starfilter::dft::SplitRealDft* split = nullptr;  // the rows' transform when set, else rowFwd/rowInv
  int rowFactor = 0;                                // split's factor p, 0 for FFTW's rows
  fftwf_plan rowFwd = nullptr;
  fftwf_plan rowInv = nullptr;
  fftwf_plan colFwd = nullptr;  // `batch` columns
  fftwf_plan colInv = nullptr;
  fftwf_plan colFwdRem = nullptr;  // half % batch columns, the end of the last block
  fftwf_plan colInvRem = nullptr;
};

namespace {

using Spec = IppiDFTSpec_R_32f;

// FFTW_MEASURE plans of these 1-D transforms took 0.13 to 0.68 s each to make on the development
// machine (a 1080p frame's transforms take about 0.22 s); FFTW_PATIENT 14 to 28 s. Extra flags on
// the column plans (FFTW_NO_SLOW, FFTW_NO_VRANK_SPLITS, ...) measured within 1 % of none.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

// Blocks of 32 columns (one sweep over the rows gathers 256 bytes of each row), transformed 16 at
// a time; a block of a 4320-row plane is 1.1 MB of scratch, about one L2 of the development machine.
void chooseBlock(Spec* s) {
  const int block = std::min(32, s->half);
  const int batch = std::min(16, block);
  s->batch = batch;
  s->block = block / batch * batch;
}

void destroy(Spec* s) {
  {
    std::lock_guard<std::mutex> lock(plannerMutex());
    for (fftwf_plan p : {s->rowFwd, s->rowInv, s->colFwd, s->colInv, s->colFwdRem, s->colInvRem})
      if (p) fftwf_destroy_plan(p);
    delete s->split;  // destroys FFTW plans of its own
  }
  fftwf_free(s->rowReal);
  fftwf_free(s->rowSpec);
  fftwf_free(s->colBuf);
  delete s;
}

bool isLive(const Spec* s) {
  std::lock_guard<std::mutex> lock(registryMutex());
  return registry().count(s) != 0;
}

// Common checks of the transforms: plane, DFT spec, step.
IppStatus checkTransform(const Ipp32f* plane, int step, const Spec* s) {
  if (!plane || !s) return ippStsNullPtrErr;
  if (!isLive(s)) return ippStsContextMatchErr;
  if (step != 4 * s->width) return ippStsStepErr;
  return ippStsNoErr;
}

// ---- row pass ----

void rowsForward(const Spec* s, float* plane, int r0, int r1) {
  const std::size_t W = static_cast<std::size_t>(s->width);
  const int half = s->half;
  if (s->split) {
    for (int r = r0; r < r1; ++r) {
      float* row = plane + static_cast<std::size_t>(r) * W;
      s->split->forward(row, row);
    }
    return;
  }
  for (int r = r0; r < r1; ++r) {
    float* row = plane + static_cast<std::size_t>(r) * W;
    std::memcpy(s->rowReal, row, W * sizeof(float));
    fftwf_execute_dft_r2c(s->rowFwd, s->rowReal, s->rowSpec);
    row[0] = s->rowSpec[0][0];
    row[1] = s->rowSpec[half][0];
    std::memcpy(row + 2, s->rowSpec + 1, (W - 2) * sizeof(float));
  }
}

void rowsInverse(const Spec* s, float* plane, int rows) {
  const std::size_t W = static_cast<std::size_t>(s->width);
  const int half = s->half;
  if (s->split) {
    for (int r = 0; r < rows; ++r) {
      float* row = plane + static_cast<std::size_t>(r) * W;
      s->split->inverse(row, row, s->scaleInv ? s->invScale : 1.0f);
    }
    return;
  }
  for (int r = 0; r < rows; ++r) {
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

// ---- column pass ----

// Complex column 0 after its c2c: Z = DFT(a + i·b) becomes the pack of A = DFT(a), B = DFT(b).
// Z(0) = (A(0), B(0)) and Z(H/2) = (A(H/2), B(H/2)) already are what the pack holds.
void separateColumnZero(float* buf, std::size_t stride, int H) {
  for (int v = 1, m = H - 1; v < m; ++v, --m) {
    float* p = buf + 2 * stride * static_cast<std::size_t>(v);
    float* q = buf + 2 * stride * static_cast<std::size_t>(m);
    const float a = p[0], b = p[1], c = q[0], d = q[1];
    p[0] = (a + c) * 0.5f;
    p[1] = (b - d) * 0.5f;
    q[0] = (b + d) * 0.5f;
    q[1] = (c - a) * 0.5f;
  }
}

// The reverse: the pack of A and B in column 0 becomes Z = A + i·B over all H rows.
void joinColumnZero(float* buf, std::size_t stride, int H) {
  for (int v = 1, m = H - 1; v < m; ++v, --m) {
    float* p = buf + 2 * stride * static_cast<std::size_t>(v);
    float* q = buf + 2 * stride * static_cast<std::size_t>(m);
    const float ar = p[0], ai = p[1], br = q[0], bi = q[1];
    p[0] = ar - bi;
    p[1] = ai + br;
    q[0] = ar + bi;
    q[1] = br - ai;
  }
}

// The FFTs of the nb columns of a block, `batch` at a time.
void columnFfts(const Spec* s, std::size_t nb, bool fwd) {
  const std::size_t H = static_cast<std::size_t>(s->height);
  const std::size_t batch = static_cast<std::size_t>(s->batch);
  fftwf_complex* cb = reinterpret_cast<fftwf_complex*>(s->colBuf);
  for (std::size_t b = 0; b < nb; b += batch) {
    fftwf_complex* at = cb + b * H;
    fftwf_plan plan = b + batch <= nb ? (fwd ? s->colFwd : s->colInv) : (fwd ? s->colFwdRem : s->colInvRem);
    fftwf_execute_dft(plan, at, at);
  }
}

// Rows outside [r0, r1) are taken as zero and not read.
void columnsForward(const Spec* s, float* plane, int r0, int r1) {
  const std::size_t H = static_cast<std::size_t>(s->height);
  const std::size_t rowFloats = static_cast<std::size_t>(s->width);
  for (int c0 = 0; c0 < s->half; c0 += s->block) {
    const std::size_t nb = static_cast<std::size_t>(std::min(s->block, s->half - c0));
    float* col = plane + 2 * static_cast<std::size_t>(c0);
    starfilter::dft::gatherColumns(col, rowFloats / 2, H, nb, s->colBuf, H,
                                   static_cast<std::size_t>(r0), static_cast<std::size_t>(r1));
    columnFfts(s, nb, true);
    if (c0 == 0) separateColumnZero(s->colBuf, 1, s->height);
    starfilter::dft::scatterColumns(s->colBuf, H, H, nb, col, rowFloats / 2, s->scaleFwd, s->fwdScale);
  }
}

// Only rows [0, rows) of the result are written back.
void columnsInverse(const Spec* s, float* plane, int rows) {
  const std::size_t H = static_cast<std::size_t>(s->height);
  const std::size_t rowFloats = static_cast<std::size_t>(s->width);
  for (int c0 = 0; c0 < s->half; c0 += s->block) {
    const std::size_t nb = static_cast<std::size_t>(std::min(s->block, s->half - c0));
    float* col = plane + 2 * static_cast<std::size_t>(c0);
    starfilter::dft::gatherColumns(col, rowFloats / 2, H, nb, s->colBuf, H, 0, H);
    if (c0 == 0) joinColumnZero(s->colBuf, 1, s->height);
    columnFfts(s, nb, false);
    starfilter::dft::scatterColumns(s->colBuf, H, static_cast<std::size_t>(rows), nb, col,
                                    rowFloats / 2, false, 1.0f);
  }
}

fftwf_plan planColumns(Spec* s, int howmany, int sign) {
  int n = s->height;
  fftwf_complex* cb = reinterpret_cast<fftwf_complex*>(s->colBuf);
  return fftwf_plan_many_dft(1, &n, howmany, cb, nullptr, 1, n, cb, nullptr, 1, n, sign,
                             kPlannerFlags);
}

// The caller holds the planner lock.
bool planAllColumns(Spec* s) {
  s->colFwd = planColumns(s, s->batch, FFTW_FORWARD);
  s->colInv = planColumns(s, s->batch, FFTW_BACKWARD);
  const int rem = s->half % s->batch;
  if (rem) {
    s->colFwdRem = planColumns(s, rem, FFTW_FORWARD);
    s->colInvRem = planColumns(s, rem, FFTW_BACKWARD);
  }
  return s->colFwd && s->colInv && (!rem || (s->colFwdRem && s->colInvRem));
}

// ---- the row transform ----

// FFTW's r2c / c2r (factor 0) or the split real DFT with odd factor p, installed into s. The
// caller holds the planner lock.
bool installRows(Spec* s, int factor) {
  const int W = s->width;
  if (factor == 0) {
    s->rowReal = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(W)));
    s->rowSpec = static_cast<fftwf_complex*>(
        fftwf_malloc(sizeof(fftwf_complex) * (static_cast<std::size_t>(s->half) + 1)));
    if (s->rowReal && s->rowSpec) {
      s->rowFwd = fftwf_plan_dft_r2c_1d(W, s->rowReal, s->rowSpec, kPlannerFlags);
      s->rowInv = fftwf_plan_dft_c2r_1d(W, s->rowSpec, s->rowReal, kPlannerFlags);
    }
  } else {
    s->split = new (std::nothrow) starfilter::dft::SplitRealDft;
    if (s->split && !s->split->init(W, factor, kPlannerFlags)) {
      delete s->split;
      s->split = nullptr;
    }
  }
  s->rowFactor = factor;
  return factor == 0 ? s->rowFwd && s->rowInv : s->split != nullptr;
}

bool planRows(Spec* s) {
  const int wanted = starfilter::dft::tuning().rowFactor;
  int factor = starfilter::dft::rowFactorFor(s->width);
  if (wanted == 0 || (wanted > 0 && s->width % (2 * wanted) == 0)) factor = wanted;
  return installRows(s, factor);
}

}  // namespace

IppStatus ippiDFTInitAlloc_R_32f(IppiDFTSpec_R_32f** pDFTSpec, IppiSize roiSize, int flag,
                                 IppHintAlgorithm /*hint*/) {
  if (!pDFTSpec) return ippStsNullPtrErr;
  *pDFTSpec = nullptr;
  const int W = roiSize.width, H = roiSize.height;
  if (W <= 0 || H <= 0 || W % 2 != 0) return ippStsSizeErr;
  if (static_cast<long long>(W) * H * 4 > INT_MAX) return ippStsSizeErr;
  if (flag != IPP_FFT_DIV_FWD_BY_N && flag != IPP_FFT_DIV_INV_BY_N && flag != IPP_FFT_DIV_BY_SQRTN &&
      flag != IPP_FFT_NODIV_BY_ANY)
    return ippStsFftFlagErr;

  Spec* s = nullptr;
  try {
    s = new Spec;
  } catch (const std::bad_alloc&) {
    return ippStsMemAllocErr;
  }
  s->width = W;
  s->height = H;
  s->half = W / 2;
  chooseBlock(s);
  const double n = static_cast<double>(W) * H;
  switch (flag) {
    case IPP_FFT_DIV_FWD_BY_N:
      s->scaleFwd = true;
      s->fwdScale = static_cast<float>(1.0 / n);
      break;
    case IPP_FFT_DIV_INV_BY_N:
      s->scaleInv = true;
      s->invScale = static_cast<float>(1.0 / n);
      break;
    case IPP_FFT_DIV_BY_SQRTN:
      s->scaleFwd = s->scaleInv = true;
      s->fwdScale = s->invScale = static_cast<float>(1.0 / std::sqrt(n));
      break;
    default:
      break;
  }

  s->colBuf = static_cast<float*>(
      fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(s->block) * H));
  if (!s->colBuf) {
    destroy(s);
    return ippStsMemAllocErr;
  }

  bool planned = false;
  {
    std::lock_guard<std::mutex> lock(plannerMutex());
    planned = planAllColumns(s) && planRows(s);
  }
  if (!planned) {
    destroy(s);
    return ippStsMemAllocErr;
  }

  try {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(s);
  } catch (const std::bad_alloc&) {
    destroy(s);
    return ippStsMemAllocErr;
  }
  *pDFTSpec = s;
  return ippStsNoErr;
}

IppStatus ippiDFTFree_R_32f(IppiDFTSpec_R_32f* pDFTSpec) {
  if (!pDFTSpec) return ippStsNullPtrErr;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    if (registry().erase(pDFTSpec) == 0) return ippStsContextMatchErr;
  }
  destroy(pDFTSpec);
  return ippStsNoErr;
}

namespace {

// The row ranges use -1 for "all rows", resolved once the DFT spec is known to be live.
IppStatus forward(Ipp32f* plane, int step, const Spec* s, int firstRow, int endRow) {
  if (IppStatus st = checkTransform(plane, step, s)) return st;
  if (endRow == -1) endRow = s->height;
  if (firstRow < 0 || endRow < firstRow || endRow > s->height) return ippStsSizeErr;
  if (firstRow == endRow) {
    std::memset(plane, 0, sizeof(float) * static_cast<std::size_t>(s->width) * s->height);
    return ippStsNoErr;
  }
  rowsForward(s, plane, firstRow, endRow);
  columnsForward(s, plane, firstRow, endRow);
  return ippStsNoErr;
}

IppStatus inverse(Ipp32f* plane, int step, const Spec* s, int rows) {
  if (IppStatus st = checkTransform(plane, step, s)) return st;
  if (rows == -1) rows = s->height;
  if (rows < 0 || rows > s->height) return ippStsSizeErr;
  if (rows == 0) return ippStsNoErr;
  columnsInverse(s, plane, rows);
  rowsInverse(s, plane, rows);
  return ippStsNoErr;
}

}  // namespace

IppStatus ippiDFTFwd_RToPack_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep,
                                      const IppiDFTSpec_R_32f* pDFTSpec, Ipp8u* /*pBuffer*/) {
  return forward(pSrcDst, srcDstStep, pDFTSpec, 0, -1);
}

IppStatus starfilterDFTFwd_RToPack_RowRange_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, int firstRow,
                                                     int endRow, const IppiDFTSpec_R_32f* pDFTSpec,
                                                     Ipp8u* /*pBuffer*/) {
  if (endRow == -1) return ippStsSizeErr;  // -1 is forward()'s "all rows", not a caller's value
  return forward(pSrcDst, srcDstStep, pDFTSpec, firstRow, endRow);
}

IppStatus ippiDFTInv_PackToR_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep,
                                      const IppiDFTSpec_R_32f* pDFTSpec, Ipp8u* /*pBuffer*/) {
  return inverse(pSrcDst, srcDstStep, pDFTSpec, -1);
}

IppStatus starfilterDFTInv_PackToR_TopRows_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep, int rows,
                                                    const IppiDFTSpec_R_32f* pDFTSpec,
                                                    Ipp8u* /*pBuffer*/) {
  if (rows == -1) return ippStsSizeErr;
  return inverse(pSrcDst, srcDstStep, pDFTSpec, rows);
}

IppStatus ippiMulPack_32f_C1IR(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep,
                               IppiSize roiSize) {
  if (!pSrc || !pSrcDst) return ippStsNullPtrErr;
  const int W = roiSize.width, H = roiSize.height;
  if (W <= 0 || H <= 0 || W % 2 != 0) return ippStsSizeErr;
  if (static_cast<long long>(W) * H * 4 > INT_MAX) return ippStsSizeErr;
  if (srcStep < 4 * W || srcDstStep < 4 * W || srcStep % 4 != 0 || srcDstStep % 4 != 0)
    return ippStsStepErr;
  const std::size_t sStride = static_cast<std::size_t>(srcStep) / 4;
  const std::size_t dStride = static_cast<std::size_t>(srcDstStep) / 4;
  const std::size_t half = static_cast<std::size_t>(W) / 2;
  for (int r = 0; r < H; ++r) {
    const float* a = pSrc + sStride * static_cast<std::size_t>(r);
    float* b = pSrcDst + dStride * static_cast<std::size_t>(r);
    std::size_t k0 = 0;
    if (r == 0 || (H % 2 == 0 && r == H / 2)) {
      // Two real spectrum values, not one complex number (see the layout in IppiDft.h).
      b[0] = a[0] * b[0];
      b[1] = a[1] * b[1];
      k0 = 1;
    }
    for (std::size_t k = k0; k < half; ++k) {
      const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
      b[2 * k] = ar * br - ai * bi;
      b[2 * k + 1] = ar * bi + ai * br;
    }
  }
  return ippStsNoErr;
}

namespace starfilter::dft {

void forgetWisdom() {
  std::lock_guard<std::mutex> lock(plannerMutex());
  fftwf_forget_wisdom();
}

int rowFactorOf(const IppiDFTSpec_R_32f* spec) {
  if (!spec || !isLive(spec)) return -1;
  return spec->rowFactor;
}

}  // namespace starfilter::dft
