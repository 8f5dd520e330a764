/*
 * Out-of-line forms of the DFT test helpers. They create a spec and report a failed creation as a
 * test failure. Thin wrappers run each operation over a whole dense plane. A convolution makes its
 * own spec and chains forward, forward, product and inverse. A direct double-precision sum, seeded
 * planes and maximum measures let the tests compare its result.
 */
#include "tests/dft/DftTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

namespace dfttest {

SpecPtr makeSpec(int W, int H, int flag) {
  IppiDFTSpec_R_32f* s = nullptr;
  const IppStatus st = ippiDFTInitAlloc_R_32f(&s, IppiSize{W, H}, flag, ippAlgHintFast);
  // A failed creation is recorded but does not stop the test, and the handle is still returned,
  // null or not.
  if (st != ippStsNoErr || !s) ADD_FAILURE() << "creating the " << W << "x" << H << " spec: " << st;
  return SpecPtr(s);
}

IppStatus forward(Plane& p, int W, const IppiDFTSpec_R_32f* s) {
  // 4 * W is the byte step of a dense row of W floats, so each row directly follows the one
  // before.
  return ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, s, nullptr);
}

IppStatus inverse(Plane& p, int W, const IppiDFTSpec_R_32f* s) {
  return ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, s, nullptr);
}

IppStatus multiply(const Plane& k, Plane& p, int W, int H) {
  return ippiMulPack_32f_C1IR(k.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H});
}

Plane convolveByDft(const Plane& P, const Plane& K, int W, int H) {
  SpecPtr s = makeSpec(W, H);
  Plane p = P, k = K;
  EXPECT_EQ(forward(p, W, s.get()), ippStsNoErr);
  EXPECT_EQ(forward(k, W, s.get()), ippStsNoErr);
  EXPECT_EQ(multiply(k, p, W, H), ippStsNoErr);
  EXPECT_EQ(inverse(p, W, s.get()), ippStsNoErr);
  return p;
}

std::vector<double> convolveDirect(const Plane& P, const Plane& K, int W, int H) {
  std::vector<double> R(static_cast<std::size_t>(W) * H, 0.0);
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) {
      const double v = P[static_cast<std::size_t>(j) * W + i];
      // Zero pixels add nothing, so a sparse plane costs its non-zero count times W·H rather than
      // (W·H)².
      if (v == 0.0) continue;
      for (int y = 0; y < H; ++y) {
        // y - j lies in (-H, H) and C++'s % keeps the sign, so adding H and taking % again folds
        // it into [0, H).
        const int ky = ((y - j) % H + H) % H;
        const float* krow = &K[static_cast<std::size_t>(ky) * W];
        double* rrow = &R[static_cast<std::size_t>(y) * W];
        for (int x = 0; x < W; ++x) {
          int kx = x - i;
          // x - i lies in (-W, W), so one add of W wraps it: W = 6, x = 1, i = 4 gives kx = 3.
          if (kx < 0) kx += W;
          rrow[x] += v * krow[kx];
        }
      }
    }
  return R;
}

Plane randomPlane(int W, int H, std::uint32_t seed, float lo, float hi, double density) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(lo, hi);
  std::uniform_real_distribution<double> keep(0.0, 1.0);
  Plane p(static_cast<std::size_t>(W) * H, 0.0f);
  for (float& e : p) {
    // With density >= 1, keep is never drawn. Otherwise each element takes one keep draw and one
    // value draw whether it is kept or not, so a seed fixes every element's value.
    const bool nonZero = density >= 1.0 || keep(gen) < density;
    const float v = value(gen);
    if (nonZero) e = v;
  }
  return p;
}

double maxAbs(const std::vector<double>& v) {
  double m = 0.0;
  for (double e : v) m = std::max(m, std::fabs(e));
  return m;
}

double maxAbs(const Plane& v) {
  double m = 0.0;
  for (float e : v) m = std::max(m, std::fabs(static_cast<double>(e)));
  return m;
}

double maxAbsDiff(const Plane& a, const std::vector<double>& b) {
  double m = 0.0;
  // b must be at least as long as a; each a[i] is promoted to double before subtracting.
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

double maxAbsDiff(const Plane& a, const Plane& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    m = std::max(m, std::fabs(static_cast<double>(a[i]) - b[i]));
  return m;
}

}  // namespace dfttest
