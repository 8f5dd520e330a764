// Helpers of the DFT tests: planes, a DFT spec handle, the convolution through the DFT and
// a direct double-precision circular convolution to compare it with.

#ifndef STARFILTER_TESTS_DFT_DFTTESTSUPPORT_H
#define STARFILTER_TESTS_DFT_DFTTESTSUPPORT_H

#include "platform/dft/IppiDft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dfttest {

using Plane = std::vector<float>;

using SpecPtr = std::unique_ptr<IppiDFTSpec_R_32f, IppStatus (*)(IppiDFTSpec_R_32f*)>;

inline SpecPtr makeSpec(int W, int H, int flag = IPP_FFT_DIV_INV_BY_N) {
  IppiDFTSpec_R_32f* s = nullptr;
  EXPECT_EQ(ippiDFTInitAlloc_R_32f(&s, IppiSize{W, H}, flag, ippAlgHintFast), ippStsNoErr) << W << "x" << H;
  return SpecPtr(s, ippiDFTFree_R_32f);
}

inline IppStatus forward(Plane& p, int W, const IppiDFTSpec_R_32f* s) {
  return ippiDFTFwd_RToPack_32f_C1IR(p.data(), 4 * W, s, nullptr);
}
inline IppStatus inverse(Plane& p, int W, const IppiDFTSpec_R_32f* s) {
  return ippiDFTInv_PackToR_32f_C1IR(p.data(), 4 * W, s, nullptr);
}
inline IppStatus multiply(const Plane& k, Plane& p, int W, int H) {
  return ippiMulPack_32f_C1IR(k.data(), 4 * W, p.data(), 4 * W, IppiSize{W, H});
}

// P and K convolved through the four operations as the renderer does it.
inline Plane convolveByDft(const Plane& P, const Plane& K, int W, int H, const IppiDFTSpec_R_32f* s) {
  Plane p = P, k = K;
  EXPECT_EQ(forward(p, W, s), ippStsNoErr);
  EXPECT_EQ(forward(k, W, s), ippStsNoErr);
  EXPECT_EQ(multiply(k, p, W, H), ippStsNoErr);
  EXPECT_EQ(inverse(p, W, s), ippStsNoErr);
  return p;
}

// R(x, y) = Σ P(i, j) · K((x − i) mod W, (y − j) mod H) in double precision.
inline std::vector<double> convolveDirect(const Plane& P, const Plane& K, int W, int H) {
  std::vector<double> R(P.size(), 0.0);
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) {
      const double v = P[static_cast<std::size_t>(j) * W + i];
      if (v == 0.0) continue;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          R[static_cast<std::size_t>(y) * W + x] +=
              v * K[static_cast<std::size_t>((y - j + H) % H) * W + (x - i + W) % W];
    }
  return R;
}

// Uniform values in [lo, hi); with density < 1 only about that share of the elements is non-zero.
inline Plane randomPlane(int W, int H, std::uint32_t seed, float lo = -1.0f, float hi = 1.0f,
                         double density = 1.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(lo, hi);
  std::uniform_real_distribution<double> keep(0.0, 1.0);
  Plane p(static_cast<std::size_t>(W) * H, 0.0f);
  for (float& e : p) e = keep(gen) < density ? value(gen) : 0.0f;
  return p;
}

template <class A, class B>
double maxAbsDiff(const A& a, const B& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    m = std::max(m, std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i])));
  return m;
}
template <class A>
double maxAbs(const A& a) {
  return maxAbsDiff(a, std::vector<double>(a.size(), 0.0));
}

inline bool sameBits(const Plane& a, const Plane& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Names the cases of a table-driven test after their `name` field.
inline const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace dfttest

#endif  // STARFILTER_TESTS_DFT_DFTTESTSUPPORT_H
