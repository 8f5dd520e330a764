#include "platform/dft/SparseRowDft.h"

#include "platform/dft/VectorClones.h"

#include <fftw3.h>

#include <cmath>
#include <cstddef>

namespace starfilter::dft {

namespace {

constexpr int kLanes = 8;  // one AVX register
constexpr int kStep = 2 * kLanes;  // outputs k0 .. k0 + 15 per step: the table reads of a value
                                   // and step are shared by two registers' worth of outputs
typedef float Lanes __attribute__((vector_size(4 * kLanes)));

__attribute__((always_inline)) inline void load(Lanes& v, const float* p) {
  __builtin_memcpy(&v, p, sizeof v);
}
__attribute__((always_inline)) inline void store(float* p, const Lanes& v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// Eight complex numbers from their real and imaginary parts, interleaved as in the pack.
__attribute__((always_inline)) inline void storeInterleaved(float* p, const Lanes& re, const Lanes& im) {
  store(p, __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11));
  store(p + kLanes, __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15));
}

// acc += s · b for the complex numbers (sr, si) and (bRe, bIm) over the lanes.
__attribute__((always_inline)) inline void multiplyAdd(Lanes& accRe, Lanes& accIm, float sr, float si,
                                                       const float* bRe, const float* bIm) {
  Lanes br, bi;
  load(br, bRe);
  load(bi, bIm);
  const Lanes pr = br * sr - bi * si, pi = bi * sr + br * si;
  accRe += pr;
  accIm += pi;
}

// X(k) for k in [0, half) in sixteen-output steps, then one at a time; X(n/2) on its own.
STARFILTER_VECTOR_CLONES
void sparseSums(int n, const float* cs, const float* sn, const int* columns, const float* values,
                int count, float* packed) {
  constexpr int kMax = SparseRowDft::kMaxValues;
  const int half = n / 2;
  // v_i · exp(−2πi·c_i·r / n) for r < kStep, and the start and step of each value's index
  // c_i·k0 mod n.
  float bRe[kMax * kStep], bIm[kMax * kStep];
  int at[kMax], step[kMax];
  for (int i = 0; i < count; ++i) {
    const long long c = columns[i];
    for (int r = 0; r < kStep; ++r) {
      const int t = static_cast<int>(c * r % n);
      bRe[i * kStep + r] = values[i] * cs[t];
      bIm[i * kStep + r] = -(values[i] * sn[t]);
    }
    at[i] = 0;
    step[i] = static_cast<int>(c * kStep % n);
  }
  int k0 = 0;
  for (; k0 + kStep <= half; k0 += kStep) {
    Lanes re0 = Lanes{}, im0 = Lanes{}, re1 = Lanes{}, im1 = Lanes{};
    for (int i = 0; i < count; ++i) {
      const int t = at[i];
      const float sr = cs[t], si = -sn[t];
      at[i] = t + step[i] >= n ? t + step[i] - n : t + step[i];
      multiplyAdd(re0, im0, sr, si, bRe + i * kStep, bIm + i * kStep);
      multiplyAdd(re1, im1, sr, si, bRe + i * kStep + kLanes, bIm + i * kStep + kLanes);
    }
    storeInterleaved(packed + 2 * k0, re0, im0);
    storeInterleaved(packed + 2 * (k0 + kLanes), re1, im1);
  }
  for (; k0 < half; ++k0) {
    float re = 0.0f, im = 0.0f;
    for (int i = 0; i < count; ++i) {
      const int t = static_cast<int>(static_cast<long long>(columns[i]) * k0 % n);
      re += values[i] * cs[t];
      im -= values[i] * sn[t];
    }
    packed[2 * k0] = re;
    packed[2 * k0 + 1] = im;
  }
  float nyquist = 0.0f;  // X(n/2) = Σ v_i · (−1)^c_i
  for (int i = 0; i < count; ++i) nyquist += columns[i] % 2 ? -values[i] : values[i];
  packed[1] = nyquist;  // over Im X(0), which is 0
}

}  // namespace

SparseRowDft::~SparseRowDft() {
  fftwf_free(cos_);
  fftwf_free(sin_);
}

bool SparseRowDft::init(int n) {
  n_ = n;
  cos_ = fftwf_alloc_real(static_cast<std::size_t>(n));
  sin_ = fftwf_alloc_real(static_cast<std::size_t>(n));
  if (!cos_ || !sin_) return false;
  const double twoPi = 6.283185307179586476925286766559;
  for (int t = 0; t < n; ++t) {
    cos_[t] = static_cast<float>(std::cos(twoPi * t / n));
    sin_[t] = static_cast<float>(std::sin(twoPi * t / n));
  }
  return true;
}

void SparseRowDft::forward(const int* columns, const float* values, int count, float* packed) const {
  sparseSums(n_, cos_, sin_, columns, values, count, packed);
}

}  // namespace starfilter::dft
