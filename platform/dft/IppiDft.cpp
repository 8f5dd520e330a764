// 2-D real DFT built from 1-D transforms (see IppiDft.h for the contract and the packed layout).
//
// Forward: a row pass, then a column pass. The row pass transforms each row in place into its row
// pack, with FFTW's r2c or, where the width has an odd factor p that FFTW handles slowly (3008 =
// 64·47), with the split real DFT of SplitRealDft.h, by a fixed rule on the width (rowFactorFor).
// Rows that are all zero are not transformed: their row pack is all +0, and every transformed
// row has its -0 turned into +0 too, so the column pass sees the same bits either way. Rows of a
// few values (a star kernel's, nearly all of them) take a direct sum over those values instead
// (SparseRowDft.h), by a fixed rule on their count.
// The column pass works on blocks of the W/2 complex columns (32, or 16 of tall columns): a block
// is transposed into a scratch where each column is contiguous (Transpose.h), transformed 16
// columns per FFTW call into a second scratch and transposed back. Tall columns (columnHalvesFor)
// are gathered as their even and their odd rows, each half transformed by FFTW and the two joined
// by one radix-2 step of our own: FFTW_ESTIMATE plans a 4320-point transform half again slower
// than two of 2160 points.
// Complex column 0 holds the two real columns u = 0 and u = W/2 as z = a + i·b; one c2c of z gives
// both column spectra, which are then separated (A = (Z(v) + conj Z(H−v)) / 2,
// B = (Z(v) − conj Z(H−v)) / 2i) and packed. The inverse runs the same steps backwards. FFTW only
// ever sees our own aligned scratch (or, for the split, its own sub-arrays), so no plan depends on
// the alignment of the caller's plane.
//
// Planning: every FFTW plan is made with FFTW_ESTIMATE, and nothing is chosen by timing, so the
// same size gets the same plans, and the same plane the same bits, in every process on a machine.
// FFTW_MEASURE would take 0.1 to 0.7 s per 1-D plan at these sizes, several times a 1080p frame's
// transforms, and its choices vary from run to run.

#include "platform/dft/IppiDft.h"

#include "platform/dft/CallLog.h"
#include "platform/dft/DftSpec.h"
#include "platform/dft/DftTuning.h"
#include "platform/dft/FftwMemory.h"

#include <fftw3.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <new>
#include <unordered_set>

namespace starfilter::dft {

Tuning& tuning() {
  static Tuning t;
  return t;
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

void destroy(Spec* s) {
  {
    std::lock_guard<std::mutex> lock(plannerMutex());
    releaseColumnPass(s);
    releaseRowPass(s);
  }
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

void setScaling(Spec* s, int flag) {
  const double n = static_cast<double>(s->width) * s->height;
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
}

IppStatus createSpec(IppiDFTSpec_R_32f** pDFTSpec, IppiSize roiSize, int flag) {
  if (!pDFTSpec) return ippStsNullPtrErr;
  *pDFTSpec = nullptr;
  const int W = roiSize.width, H = roiSize.height;
  if (W <= 0 || H <= 0 || W % 2 != 0) return ippStsSizeErr;
  if (static_cast<long long>(W) * H * 4 > INT_MAX) return ippStsSizeErr;
  if (flag != IPP_FFT_DIV_FWD_BY_N && flag != IPP_FFT_DIV_INV_BY_N && flag != IPP_FFT_DIV_BY_SQRTN &&
      flag != IPP_FFT_NODIV_BY_ANY)
    return ippStsFftFlagErr;
  if (tuning().failingCreations > 0) {
    --tuning().failingCreations;
    return ippStsMemAllocErr;
  }

  Spec* s = new (std::nothrow) Spec;
  if (!s) return ippStsMemAllocErr;
  s->width = W;
  s->height = H;
  s->half = W / 2;
  setScaling(s, flag);
  s->plannerRoom = plannerRoom(W, H);
  bool planned = false;
  {
    std::lock_guard<std::mutex> lock(plannerMutex());
    planned = setUpColumnPass(s) && setUpRowPass(s);
  }
  if (!planned || !s->reserve.take(executionReserve(W, H))) {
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

IppStatus freeSpec(IppiDFTSpec_R_32f* pDFTSpec) {
  if (!pDFTSpec) return ippStsNullPtrErr;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    if (registry().erase(pDFTSpec) == 0) return ippStsContextMatchErr;
  }
  destroy(pDFTSpec);
  return ippStsNoErr;
}

// The DFT spec's reserve is given back for the FFTW calls of one transform and taken again after.
class ReserveGivenBack {
 public:
  explicit ReserveGivenBack(const Spec* s) : reserve_(s->reserve) { reserve_.release(); }
  ~ReserveGivenBack() { reserve_.retake(); }
  ReserveGivenBack(const ReserveGivenBack&) = delete;
  ReserveGivenBack& operator=(const ReserveGivenBack&) = delete;

 private:
  MemoryReserve& reserve_;
};

IppStatus forward(Ipp32f* plane, int step, const Spec* s) {
  if (IppStatus st = checkTransform(plane, step, s)) return st;
  const ReserveGivenBack fftwRuns(s);
  rowsForward(s, plane);
  columnsForward(s, plane);
  return ippStsNoErr;
}

IppStatus inverse(Ipp32f* plane, int step, const Spec* s) {
  if (IppStatus st = checkTransform(plane, step, s)) return st;
  const ReserveGivenBack fftwRuns(s);
  columnsInverse(s, plane);
  rowsInverse(s, plane);
  return ippStsNoErr;
}

IppStatus multiplyPacks(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep,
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
    // Bound by memory (three planes' traffic at about 15 GB/s); AVX measured no faster.
    for (std::size_t k = k0; k < half; ++k) {
      const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
      b[2 * k] = ar * br - ai * bi;
      b[2 * k + 1] = ar * bi + ai * br;
    }
  }
  return ippStsNoErr;
}

// ---- call log entries ----

IppiSize liveSpecSize(const Spec* s) {
  return s && isLive(s) ? IppiSize{s->width, s->height} : IppiSize{0, 0};
}

DftCall transformCall(DftOp op, const Ipp32f* plane, int step, const Spec* s, const Ipp8u* buffer,
                      IppStatus status) {
  DftCall c{op};
  c.spec = s;
  c.srcDst = plane;
  c.srcDstStep = step;
  c.nullBuffer = buffer == nullptr;
  c.specSize = liveSpecSize(s);
  c.status = status;
  return c;
}

}  // namespace

}  // namespace starfilter::dft

using starfilter::dft::callLogOn;
using starfilter::dft::DftCall;
using starfilter::dft::DftOp;
using starfilter::dft::recordCall;

IppStatus ippiDFTInitAlloc_R_32f(IppiDFTSpec_R_32f** pDFTSpec, IppiSize roiSize, int flag,
                                 IppHintAlgorithm hint) {
  const IppStatus status = starfilter::dft::createSpec(pDFTSpec, roiSize, flag);
  if (callLogOn()) {
    DftCall c{DftOp::InitAlloc};
    c.spec = pDFTSpec ? *pDFTSpec : nullptr;
    c.size = roiSize;
    c.flag = flag;
    c.hint = hint;
    c.status = status;
    recordCall(c);
  }
  return status;
}

IppStatus ippiDFTFree_R_32f(IppiDFTSpec_R_32f* pDFTSpec) {
  const IppStatus status = starfilter::dft::freeSpec(pDFTSpec);
  if (callLogOn()) {
    DftCall c{DftOp::Free};
    c.spec = pDFTSpec;
    c.status = status;
    recordCall(c);
  }
  return status;
}

IppStatus ippiDFTFwd_RToPack_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep,
                                      const IppiDFTSpec_R_32f* pDFTSpec, Ipp8u* pBuffer) {
  const IppStatus status = starfilter::dft::forward(pSrcDst, srcDstStep, pDFTSpec);
  if (callLogOn())
    recordCall(starfilter::dft::transformCall(DftOp::Forward, pSrcDst, srcDstStep, pDFTSpec, pBuffer, status));
  return status;
}

IppStatus ippiDFTInv_PackToR_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep,
                                      const IppiDFTSpec_R_32f* pDFTSpec, Ipp8u* pBuffer) {
  const IppStatus status = starfilter::dft::inverse(pSrcDst, srcDstStep, pDFTSpec);
  if (callLogOn())
    recordCall(starfilter::dft::transformCall(DftOp::Inverse, pSrcDst, srcDstStep, pDFTSpec, pBuffer, status));
  return status;
}

IppStatus ippiMulPack_32f_C1IR(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep,
                               IppiSize roiSize) {
  const IppStatus status = starfilter::dft::multiplyPacks(pSrc, srcStep, pSrcDst, srcDstStep, roiSize);
  if (callLogOn()) {
    DftCall c{DftOp::MulPack};
    c.srcDst = pSrcDst;
    c.src = pSrc;
    c.srcDstStep = srcDstStep;
    c.srcStep = srcStep;
    c.size = roiSize;
    c.status = status;
    recordCall(c);
  }
  return status;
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
