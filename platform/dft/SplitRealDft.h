// Real DFT of one row of length n = p·m, p odd. Made for a prime p that FFTW handles slowly (it has
// no codelets above 13 and falls back on Bluestein's algorithm, e.g. for the 47 in 3008 = 64·47);
// any odd p works, and the DFT spec picks it by a fixed rule on the width (rowFactorFor).
//
// One Cooley-Tukey step splits the row into m interleaved sub-sequences x[m·n1 + n2]: their p-point
// DFTs are done here as direct sums, vectorised across the m contiguous lanes n2 (symmetric and
// antisymmetric halves, so (p−1)²/2 multiply-adds per lane and output pair), then twiddled, and the
// (p+1)/2 m-point DFTs that remain go to FFTW (m has only small factors). Input and output of the
// row are in the row pack of IppiDft.h ([Re X0, Re X(n/2), Re X1, Im X1, ...]); both directions may
// work in place.

#ifndef STARFILTER_PLATFORM_DFT_SPLITREALDFT_H
#define STARFILTER_PLATFORM_DFT_SPLITREALDFT_H

#include <fftw3.h>

#include <cstddef>

namespace starfilter::dft {

class SplitRealDft {
 public:
  // The odd factors p of an even n that the split can use (3 <= p <= kMaxFactor), increasing.
  static constexpr int kMaxFactor = 251;
  static int factors(int n, int* out, int capacity);

  SplitRealDft() = default;
  SplitRealDft(const SplitRealDft&) = delete;
  SplitRealDft& operator=(const SplitRealDft&) = delete;
  ~SplitRealDft();

  // Tables, work space and FFTW sub-plans for rows of length n = p·m. The caller holds FFTW's
  // planner lock; plannerRoom is checked for before each planner call (FftwMemory.h). False when
  // memory or a plan could not be had (the object is then unusable).
  bool init(int n, int p, unsigned plannerFlags, std::size_t plannerRoom);

  // Row pack of the unscaled forward transform of the n reals in x; x and packed may coincide.
  void forward(const float* x, float* packed) const;
  // The n reals of the inverse transform of the row pack, times scale; the two may coincide.
  void inverse(const float* packed, float* x, float scale) const;

 private:
  void release();

  int n_ = 0, p_ = 0, m_ = 0, h_ = 0;  // h = (p − 1) / 2
  float* cos_ = nullptr;     // h × h: cos(2π·k·j / p), k, j = 1..h
  float* sin_ = nullptr;     // h × h: sin(2π·k·j / p)
  float* twiddle_ = nullptr; // h × m complex: exp(−2πi·k·n2 / n), k = 1..h
  float* sym_ = nullptr;     // h × m: x[j·m + l] + x[(p − j)·m + l]    (forward), Re V (inverse)
  float* anti_ = nullptr;    // h × m: x[j·m + l] − x[(p − j)·m + l]    (forward), Im V (inverse)
  float* real0_ = nullptr;   // m reals: the k = 0 sub-sequence sum
  fftwf_complex* spec0_ = nullptr;  // m / 2 + 1 complex: its m-point real DFT
  fftwf_complex* z_ = nullptr;      // h × m complex: the twiddled sub-DFTs, then their m-point DFTs
  fftwf_plan fwd0_ = nullptr, inv0_ = nullptr, fwd_ = nullptr, inv_ = nullptr;
};

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_SPLITREALDFT_H
