// Internal knobs of the DFT layer and a log of its calls, for its own tests and benchmarks and for
// tests of its callers (the renderer never includes this). The knobs are not thread-safe: set them
// before creating DFT specs or transforming.

#ifndef STARFILTER_PLATFORM_DFT_DFTTUNING_H
#define STARFILTER_PLATFORM_DFT_DFTTUNING_H

#include "platform/dft/IppiDft.h"

#include <vector>

namespace starfilter::dft {

struct Tuning {
  // Row transform of the DFT specs created from now on: kRule for the library's fixed rule
  // (rowFactorFor), 0 for FFTW's r2c / c2r, p > 0 for the split real DFT with odd factor p
  // (the rule's choice when p does not divide the width). For re-measuring the rule.
  static constexpr int kRule = -1;
  int rowFactor = kRule;
  // Column transform of the DFT specs created from now on: kRule for columnHalvesFor, 0 for one
  // FFTW transform per column, 1 for the even / odd halves where the height is a multiple of 8
  // (for re-measuring that rule too).
  int columnHalves = kRule;
  // The most values a row may hold for the forward transform's direct sum over them
  // (SparseRowDft.h) in the DFT specs created from now on: kRule for sparseRowLimitFor, 0 never.
  int sparseRowLimit = kRule;
  // Whether the forward transform skips all-zero rows (the spectrum is the same bits either way;
  // off only to show that). Read at every transform.
  bool skipZeroRows = true;
  // The column pass's transposition: 0 the widest the CPU has, 1 scalar, 2 AVX2, 3 AVX-512 (each
  // only where the CPU has it, scalar otherwise). Read at every transform.
  int transposeKind = 0;
  // The next this many DFT spec creations fail with ippStsMemAllocErr, as when their memory
  // cannot be had (for tests of the callers' out-of-memory path).
  int failingCreations = 0;
};

Tuning& tuning();

// The row transform the library's rule picks for a width: 0 FFTW's r2c / c2r, p the split with p.
int rowFactorFor(int width);

// Whether the library's rule transforms columns of this height as two halves (even and odd
// rows, one radix-2 step of our own) rather than in one FFTW transform.
bool columnHalvesFor(int height);

// The most values a row may hold for the direct sum instead of a row transform, by the library's
// rule: where the sum costs less than the transform.
int sparseRowLimitFor(int width);

// Forgets FFTW's in-process wisdom, so that the next DFT spec of any size is planned as for
// a size never seen (to measure that cost, or to show that planning does not change the bits).
void forgetWisdom();

// The row transform a DFT spec uses: 0 FFTW's r2c / c2r, p > 0 the split real DFT with odd
// factor p; -1 for a pointer that is not a live DFT spec.
int rowFactorOf(const IppiDFTSpec_R_32f* spec);

// ---- Call log ----
//
// While recording, every call of the five operations (from any thread) is appended as it returns,
// with its arguments as given. When not recording a call costs one relaxed
// atomic load.

enum class DftOp { InitAlloc, Free, Forward, MulPack, Inverse };

struct DftCall {
  DftOp op;
  // InitAlloc: the DFT spec it created (null when it failed). Free, Forward, Inverse: the one passed.
  const IppiDFTSpec_R_32f* spec = nullptr;
  const Ipp32f* srcDst = nullptr;  // Forward, Inverse: the plane; MulPack: pSrcDst
  const Ipp32f* src = nullptr;     // MulPack: pSrc
  int srcDstStep = 0;              // Forward, Inverse, MulPack
  int srcStep = 0;                 // MulPack
  IppiSize size{0, 0};             // InitAlloc, MulPack: roiSize as passed
  int flag = 0;                    // InitAlloc
  int hint = 0;                    // InitAlloc
  bool nullBuffer = false;         // Forward, Inverse: pBuffer was null
  IppiSize specSize{0, 0};         // Forward, Inverse: the DFT spec's size, {0, 0} if not live
  IppStatus status = ippStsNoErr;  // what the call returned
};

// Clears the log and starts recording.
void startCallLog();
// Stops recording; the log keeps what was recorded.
void stopCallLog();
// The calls recorded since the last startCallLog.
std::vector<DftCall> callLog();

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_DFTTUNING_H
