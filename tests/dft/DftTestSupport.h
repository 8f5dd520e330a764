// Helpers of the DFT tests: planes, a specification handle, the convolution through the DFT and
// a direct double-precision circular convolution to compare it with.

#ifndef STARFILTER_TESTS_DFT_DFTTESTSUPPORT_H
#define STARFILTER_TESTS_DFT_DFTTESTSUPPORT_H

#include "platform/dft/IppiDft.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace dfttest {

using Plane = std::vector<float>;

struct SpecDeleter {
  void operator()(IppiDFTSpec_R_32f* s) const { ippiDFTFree_R_32f(s); }
};
using SpecPtr = std::unique_ptr<IppiDFTSpec_R_32f, SpecDeleter>;

// A specification for W × H with the flag; fails the calling test (ADD_FAILURE) if creation does.
SpecPtr makeSpec(int W, int H, int flag = IPP_FFT_DIV_INV_BY_N);

IppStatus forward(Plane& p, int W, const IppiDFTSpec_R_32f* s);
IppStatus inverse(Plane& p, int W, const IppiDFTSpec_R_32f* s);
IppStatus multiply(const Plane& k, Plane& p, int W, int H);

// P and K convolved through the DFT operations as the renderer does it.
Plane convolveByDft(const Plane& P, const Plane& K, int W, int H);

// R(x, y) = Σ P(i, j) · K((x − i) mod W, (y − j) mod H) in double precision (zero P skipped).
std::vector<double> convolveDirect(const Plane& P, const Plane& K, int W, int H);

// Uniform values in [lo, hi); with density < 1 only that share of the elements is non-zero.
Plane randomPlane(int W, int H, std::uint32_t seed, float lo = -1.0f, float hi = 1.0f,
                  double density = 1.0);

double maxAbs(const std::vector<double>& v);
double maxAbs(const Plane& v);
// Largest |a − b| over all elements.
double maxAbsDiff(const Plane& a, const std::vector<double>& b);
double maxAbsDiff(const Plane& a, const Plane& b);

}  // namespace dfttest

#endif  // STARFILTER_TESTS_DFT_DFTTESTSUPPORT_H
