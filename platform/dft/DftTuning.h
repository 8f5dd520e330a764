// Internal knobs of the DFT layer, for its own tests and benchmarks only (the renderer never
// includes this). They are read when a specification is created; changing them does not affect
// specifications that already exist. Not thread-safe: set them before creating specifications.

#ifndef STARFILTER_PLATFORM_DFT_DFTTUNING_H
#define STARFILTER_PLATFORM_DFT_DFTTUNING_H

struct IppiDFTSpec_R_32f;

namespace starfilter::dft {

struct Tuning {
  // Complex columns per block of the column pass; 0 lets the library choose.
  int columnBlock = 0;
  // FFTW planner flags for every plan, used as they are; kLibraryFlags lets the library choose
  // (FFTW_ESTIMATE plans, the column plans' flags chosen by timing). FFTW_MEASURE is 0.
  static constexpr unsigned kLibraryFlags = ~0u;
  unsigned plannerFlags = kLibraryFlags;
  // Row transforms: 0 lets the library choose by timing, 1 FFTW's r2c / c2r, 2 the split real DFT
  // (SplitRealDft.h) with factor splitFactor, or with the largest odd factor of the width up to
  // 251 when splitFactor is 0 or does not divide it (FFTW's rows when the width has none).
  int rowAlgorithm = 0;
  int splitFactor = 0;
  // The column pass's transposition: 0 the widest the CPU has, 1 scalar, 2 AVX2, 3 AVX-512 (each
  // only where the CPU has it, scalar otherwise). Read at every transform.
  int transposeKind = 0;
};

Tuning& tuning();

// Forgets FFTW's in-process wisdom and the library's own choices of row transform, so that the
// next specification of any size is planned as for a size never seen (to measure that cost).
void forgetWisdom();

// The row transform a specification uses: 0 FFTW's r2c / c2r, p > 0 the split real DFT with odd
// factor p; -1 for a pointer that is not a live specification.
int rowFactorOf(const IppiDFTSpec_R_32f* spec);

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_DFTTUNING_H
