// Internal knobs of the DFT layer, for its own tests and benchmarks only (the renderer never
// includes this). Not thread-safe: set them before creating DFT specs or transforming.

#ifndef STARFILTER_PLATFORM_DFT_DFTTUNING_H
#define STARFILTER_PLATFORM_DFT_DFTTUNING_H

struct IppiDFTSpec_R_32f;

namespace starfilter::dft {

struct Tuning {
  // Row transform of the DFT specs created from now on: kRuleRows for the library's fixed
  // rule (rowFactorFor), 0 for FFTW's r2c / c2r, p > 0 for the split real DFT with odd factor p
  // (the rule's choice when p does not divide the width). For re-measuring the rule.
  static constexpr int kRuleRows = -1;
  int rowFactor = kRuleRows;
  // The column pass's transposition: 0 the widest the CPU has, 1 scalar, 2 AVX2, 3 AVX-512 (each
  // only where the CPU has it, scalar otherwise). Read at every transform.
  int transposeKind = 0;
};

Tuning& tuning();

// The row transform the library's rule picks for a width: 0 FFTW's r2c / c2r, p the split with p.
int rowFactorFor(int width);

// Forgets FFTW's in-process wisdom, so that the next DFT spec of any size is planned as for
// a size never seen (to measure that cost, or to show that planning does not change the bits).
void forgetWisdom();

// The row transform a DFT spec uses: 0 FFTW's r2c / c2r, p > 0 the split real DFT with odd
// factor p; -1 for a pointer that is not a live DFT spec.
int rowFactorOf(const IppiDFTSpec_R_32f* spec);

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_DFTTUNING_H
