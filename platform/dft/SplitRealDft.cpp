#include "platform/dft/SplitRealDft.h"

#include "platform/dft/FftwMemory.h"
#include "platform/dft/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace starfilter::dft {

namespace {

constexpr int kLanes = 8;  // lanes n2 per chunk: one AVX register (with two, 16 lanes, the
                           // accumulators spilled and the sums ran at half the speed)
constexpr int kRows = 8;   // outputs computed together: 8 accumulators, each loaded lane vector used 8 times

typedef float Lanes __attribute__((vector_size(4 * kLanes)));

// By reference: a 32-byte vector passed by value has no calling convention without AVX.
__attribute__((always_inline)) inline void load(Lanes& v, const float* p) {
  __builtin_memcpy(&v, p, sizeof v);
}
__attribute__((always_inline)) inline void store(float* p, const Lanes& v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// acc[r] (+ or −)= Σ_j v_j · table[(k0 + r)·tableRow + j·tableCol] for r < NK, j = 0..h−1, in that
// order of j. The cosine and sine sums run as separate passes so that the NK accumulators, the
// loaded vector and a broadcast fit in the 16 AVX registers.
template <int NK, bool kSubtract>
__attribute__((always_inline)) inline void accumulate(Lanes* acc, int h, const float* __restrict v,
                                                      std::size_t vRow, const float* __restrict table,
                                                      int tableRow, int tableCol) {
  for (int j = 0; j < h; ++j) {
    Lanes x;
    load(x, v + j * vRow);
    for (int r = 0; r < NK; ++r) {
      const float t = table[r * tableRow + j * tableCol];
      if (kSubtract)
        acc[r] -= x * t;
      else
        acc[r] += x * t;
    }
  }
}

// Forward sums of NK outputs k0..k0+NK−1 (k from 1) for the lanes from l0:
//   Y(k) = x0 + Σ_j sym_j·cos(2πkj/p) − i·Σ_j anti_j·sin(2πkj/p),   z(k) = Y(k)·twiddle(k).
template <int NK>
__attribute__((always_inline)) inline void forwardRows(int h, std::size_t M, int l0, int k0,
                                                       const Lanes& first, const float* __restrict cs,
                                                       const float* __restrict sn,
                                                       const float* __restrict sym,
                                                       const float* __restrict anti,
                                                       const float* __restrict tw, float* __restrict z) {
  Lanes ar[NK], ai[NK];
  for (int r = 0; r < NK; ++r) ar[r] = first;
  accumulate<NK, false>(ar, h, sym + l0, M, cs + k0 * h, h, 1);
  for (int r = 0; r < NK; ++r) ai[r] = Lanes{};
  accumulate<NK, true>(ai, h, anti + l0, M, sn + k0 * h, h, 1);
  for (int r = 0; r < NK; ++r) {
    float re[kLanes], im[kLanes];
    store(re, ar[r]);
    store(im, ai[r]);
    const float* t = tw + 2 * ((k0 + r) * M + l0);
    float* o = z + 2 * ((k0 + r) * M + l0);
    for (int l = 0; l < kLanes; ++l) {
      const float tr = t[2 * l], ti = t[2 * l + 1];
      o[2 * l] = re[l] * tr - im[l] * ti;
      o[2 * l + 1] = re[l] * ti + im[l] * tr;
    }
  }
}

// Runs Body<NK>() for a group of n <= kRows outputs, with NK known at compile time.
template <template <int> class Body, class... Args>
__attribute__((always_inline)) inline void forGroup(int n, Args&&... args) {
  switch (n) {
    case 8: Body<8>::run(args...); break;
    case 7: Body<7>::run(args...); break;
    case 6: Body<6>::run(args...); break;
    case 5: Body<5>::run(args...); break;
    case 4: Body<4>::run(args...); break;
    case 3: Body<3>::run(args...); break;
    case 2: Body<2>::run(args...); break;
    default: Body<1>::run(args...); break;
  }
}

template <int NK>
struct ForwardRows {
  template <class... Args>
  __attribute__((always_inline)) static void run(Args&&... args) { forwardRows<NK>(args...); }
};

__attribute__((always_inline)) inline void forwardChunk(int h, int m, int l0, const float* __restrict x0, const float* __restrict cs,
                         const float* __restrict sn, const float* __restrict sym,
                         const float* __restrict anti, const float* __restrict tw,
                         float* __restrict z) {
  const std::size_t M = static_cast<std::size_t>(m);
  Lanes first;
  load(first, x0 + l0);
  for (int k0 = 0; k0 < h; k0 += kRows)
    forGroup<ForwardRows>(std::min(kRows, h - k0), h, M, l0, k0, first, cs, sn, sym, anti, tw, z);
}

// The same for a last chunk narrower than kLanes (m not a multiple of it), one lane at a time.
void forwardTail(int h, int m, int l0, const float* x0, const float* cs, const float* sn,
                 const float* sym, const float* anti, const float* tw, float* z) {
  const std::size_t M = static_cast<std::size_t>(m);
  for (int l = l0; l < m; ++l)
    for (int k = 0; k < h; ++k) {
      float ar = x0[l], ai = 0.0f;
      for (int j = 0; j < h; ++j) {
        ar += sym[j * M + l] * cs[k * h + j];
        ai -= anti[j * M + l] * sn[k * h + j];
      }
      const float tr = tw[2 * (k * M + l)], ti = tw[2 * (k * M + l) + 1];
      z[2 * (k * M + l)] = ar * tr - ai * ti;
      z[2 * (k * M + l) + 1] = ar * ti + ai * tr;
    }
}

// The symmetric and antisymmetric halves of x, the k = 0 sum, and then the sums above.
STARFILTER_VECTOR_CLONES
void forwardSums(int p, int h, int m, const float* x, const float* cs, const float* sn, float* sym,
                 float* anti, float* real0, const float* tw, float* z) {
  const std::size_t M = static_cast<std::size_t>(m);
  for (int j = 1; j <= h; ++j) {
    const float* a = x + j * M;
    const float* b = x + (p - j) * M;
    float* s = sym + (j - 1) * M;
    float* d = anti + (j - 1) * M;
    for (int l = 0; l < m; ++l) {
      s[l] = a[l] + b[l];
      d[l] = a[l] - b[l];
    }
  }
  int l = 0;
  for (; l + kLanes <= m; l += kLanes) {
    Lanes sum;
    load(sum, x + l);
    for (int j = 0; j < h; ++j) {
      Lanes v;
      load(v, sym + j * M + l);
      sum += v;
    }
    store(real0 + l, sum);
  }
  for (; l < m; ++l) {
    float sum = x[l];
    for (int j = 0; j < h; ++j) sum += sym[j * M + l];
    real0[l] = sum;
  }
  const float* x0 = x;
  int l0 = 0;
  for (; l0 + kLanes <= m; l0 += kLanes) forwardChunk(h, m, l0, x0, cs, sn, sym, anti, tw, z);
  if (l0 < m) forwardTail(h, m, l0, x0, cs, sn, sym, anti, tw, z);
}

// Inverse sums of NJ outputs j0..j0+NJ−1 for the lanes from l0, from V(k) = re(k) + i·im(k),
// k = 1..h, and the k = 0 part y0:  x(j) = y0 + 2·(A_j − B_j),  x(p − j) = y0 + 2·(A_j + B_j),
//   A_j = Σ_k re(k)·cos(2πkj/p),  B_j = Σ_k im(k)·sin(2πkj/p); every value times scale.
template <int NJ>
__attribute__((always_inline)) inline void inverseRows(int p, int h, std::size_t M, int l0, int j0,
                                                       const Lanes& base, const float* __restrict cs,
                                                       const float* __restrict sn,
                                                       const float* __restrict re,
                                                       const float* __restrict im, float scale,
                                                       float* __restrict x) {
  Lanes a[NJ], b[NJ];
  for (int r = 0; r < NJ; ++r) a[r] = Lanes{};
  accumulate<NJ, false>(a, h, re + l0, M, cs + j0, 1, h);
  for (int r = 0; r < NJ; ++r) b[r] = Lanes{};
  accumulate<NJ, false>(b, h, im + l0, M, sn + j0, 1, h);
  for (int r = 0; r < NJ; ++r) {
    const int j = j0 + r;
    const Lanes lo = (base + 2.0f * (a[r] - b[r])) * scale;
    const Lanes hi = (base + 2.0f * (a[r] + b[r])) * scale;
    store(x + (j + 1) * M + l0, lo);
    store(x + (p - 1 - j) * M + l0, hi);
  }
}

template <int NJ>
struct InverseRows {
  template <class... Args>
  __attribute__((always_inline)) static void run(Args&&... args) { inverseRows<NJ>(args...); }
};

__attribute__((always_inline)) inline void inverseChunk(int p, int h, int m, int l0, const float* __restrict y0,
                         const float* __restrict cs, const float* __restrict sn,
                         const float* __restrict re, const float* __restrict im, float scale,
                         float* __restrict x) {
  const std::size_t M = static_cast<std::size_t>(m);
  Lanes base;
  load(base, y0 + l0);
  {
    Lanes sum = Lanes{};
    for (int k = 0; k < h; ++k) {
      Lanes v;
      load(v, re + k * M + l0);
      sum += v;
    }
    const Lanes out = (base + 2.0f * sum) * scale;
    store(x + l0, out);
  }
  for (int j0 = 0; j0 < h; j0 += kRows)
    forGroup<InverseRows>(std::min(kRows, h - j0), p, h, M, l0, j0, base, cs, sn, re, im, scale, x);
}

void inverseTail(int p, int h, int m, int l0, const float* y0, const float* cs, const float* sn,
                 const float* re, const float* im, float scale, float* x) {
  const std::size_t M = static_cast<std::size_t>(m);
  for (int l = l0; l < m; ++l) {
    float sum = 0.0f;
    for (int k = 0; k < h; ++k) sum += re[k * M + l];
    x[l] = (y0[l] + 2.0f * sum) * scale;
    for (int j = 0; j < h; ++j) {
      float a = 0.0f, b = 0.0f;
      for (int k = 0; k < h; ++k) {
        a += re[k * M + l] * cs[k * h + j];
        b += im[k * M + l] * sn[k * h + j];
      }
      x[(j + 1) * M + l] = (y0[l] + 2.0f * (a - b)) * scale;
      x[(p - 1 - j) * M + l] = (y0[l] + 2.0f * (a + b)) * scale;
    }
  }
}

STARFILTER_VECTOR_CLONES
void inverseSums(int p, int h, int m, const float* y0, const float* cs, const float* sn,
                 const float* re, const float* im, float scale, float* x) {
  int l0 = 0;
  for (; l0 + kLanes <= m; l0 += kLanes) inverseChunk(p, h, m, l0, y0, cs, sn, re, im, scale, x);
  if (l0 < m) inverseTail(p, h, m, l0, y0, cs, sn, re, im, scale, x);
}

}  // namespace

int SplitRealDft::factors(int n, int* out, int capacity) {
  int count = 0;
  if (n < 2 || n % 2 != 0) return 0;
  for (int p = 3; p <= kMaxFactor && p <= n && count < capacity; p += 2)
    if (n % p == 0) out[count++] = p;
  return count;
}

SplitRealDft::~SplitRealDft() { release(); }

void SplitRealDft::release() {
  for (fftwf_plan* plan : {&fwd0_, &inv0_, &fwd_, &inv_})
    if (*plan) {
      fftwf_destroy_plan(*plan);
      *plan = nullptr;
    }
  for (float** a : {&cos_, &sin_, &twiddle_, &sym_, &anti_, &real0_}) {
    fftwf_free(*a);
    *a = nullptr;
  }
  fftwf_free(spec0_);
  fftwf_free(z_);
  spec0_ = z_ = nullptr;
}

bool SplitRealDft::init(int n, int p, unsigned plannerFlags, std::size_t plannerRoom) {
  release();
  if (p < 3 || n % p != 0 || (n / p) % 2 != 0) return false;
  n_ = n;
  p_ = p;
  m_ = n / p;
  h_ = (p - 1) / 2;
  const std::size_t h = static_cast<std::size_t>(h_), m = static_cast<std::size_t>(m_);
  cos_ = fftwf_alloc_real(h * h);
  sin_ = fftwf_alloc_real(h * h);
  twiddle_ = fftwf_alloc_real(2 * h * m);
  sym_ = fftwf_alloc_real(h * m);
  anti_ = fftwf_alloc_real(h * m);
  real0_ = fftwf_alloc_real(m);
  spec0_ = fftwf_alloc_complex(m / 2 + 1);
  z_ = fftwf_alloc_complex(h * m);
  if (!cos_ || !sin_ || !twiddle_ || !sym_ || !anti_ || !real0_ || !spec0_ || !z_) {
    release();
    return false;
  }
  const double twoPi = 6.283185307179586476925286766559;
  for (int k = 1; k <= h_; ++k)
    for (int j = 1; j <= h_; ++j) {
      const double a = twoPi * static_cast<double>((k * j) % p) / p;
      cos_[(k - 1) * h + (j - 1)] = static_cast<float>(std::cos(a));
      sin_[(k - 1) * h + (j - 1)] = static_cast<float>(std::sin(a));
    }
  for (int k = 1; k <= h_; ++k)
    for (int l = 0; l < m_; ++l) {
      const long long t = (static_cast<long long>(k) * l) % n;
      const double a = -twoPi * static_cast<double>(t) / n;
      twiddle_[2 * ((k - 1) * m + l)] = static_cast<float>(std::cos(a));
      twiddle_[2 * ((k - 1) * m + l) + 1] = static_cast<float>(std::sin(a));
    }
  const int mm = m_;
  if (memoryAvailable(plannerRoom)) fwd0_ = fftwf_plan_dft_r2c_1d(mm, real0_, spec0_, plannerFlags);
  if (fwd0_ && memoryAvailable(plannerRoom))
    inv0_ = fftwf_plan_dft_c2r_1d(mm, spec0_, real0_, plannerFlags);
  if (inv0_ && memoryAvailable(plannerRoom))
    fwd_ = fftwf_plan_many_dft(1, &mm, h_, z_, nullptr, 1, mm, z_, nullptr, 1, mm, FFTW_FORWARD,
                               plannerFlags);
  if (fwd_ && memoryAvailable(plannerRoom))
    inv_ = fftwf_plan_many_dft(1, &mm, h_, z_, nullptr, 1, mm, z_, nullptr, 1, mm, FFTW_BACKWARD,
                               plannerFlags);
  if (!fwd0_ || !inv0_ || !fwd_ || !inv_) {
    release();
    return false;
  }
  return true;
}

void SplitRealDft::forward(const float* x, float* out) const {
  const int p = p_, m = m_, h = h_, half = n_ / 2;
  const std::size_t M = static_cast<std::size_t>(m);
  // Everything of x is read here, before out (which may be x) is written.
  float* z = reinterpret_cast<float*>(z_);
  forwardSums(p, h, m, x, cos_, sin_, sym_, anti_, real0_, twiddle_, z);
  fftwf_execute_dft_r2c(fwd0_, real0_, spec0_);
  fftwf_execute_dft(fwd_, z_, z_);

  // X(k1 + p·k2) for k1 = 0 is spec0(k2); for 1 <= k1 <= h it is z(k1, k2); above h it is
  // conj X(n − k) = conj z(p − k1, m − 1 − k2). Only k < n/2 go into the pack besides X0, X(n/2).
  out[0] = spec0_[0][0];
  out[1] = spec0_[m / 2][0];
  for (int k2 = 0, base = 0; base < half; ++k2, base += p) {
    if (k2 > 0) {
      out[2 * base] = spec0_[k2][0];
      out[2 * base + 1] = spec0_[k2][1];
    }
    const int k1End = std::min(p, half - base);  // k = base + k1 < half
    const int direct = std::min(h + 1, k1End);
    for (int k1 = 1; k1 < direct; ++k1) {
      const float* v = z + 2 * ((k1 - 1) * M + k2);
      out[2 * (base + k1)] = v[0];
      out[2 * (base + k1) + 1] = v[1];
    }
    for (int k1 = h + 1; k1 < k1End; ++k1) {
      const float* v = z + 2 * ((p - k1 - 1) * M + (m - 1 - k2));
      out[2 * (base + k1)] = v[0];
      out[2 * (base + k1) + 1] = -v[1];
    }
  }
}

void SplitRealDft::inverse(const float* in, float* x, float scale) const {
  const int p = p_, m = m_, h = h_, half = n_ / 2;
  const std::size_t M = static_cast<std::size_t>(m);
  float* z = reinterpret_cast<float*>(z_);
  // Everything of in is read here, before x (which may be in) is written.
  spec0_[0][0] = in[0];
  spec0_[0][1] = 0.0f;
  spec0_[m / 2][0] = in[1];
  spec0_[m / 2][1] = 0.0f;
  for (int k2 = 1; k2 < m / 2; ++k2) {
    spec0_[k2][0] = in[2 * p * k2];
    spec0_[k2][1] = in[2 * p * k2 + 1];
  }
  for (int k2 = 0; k2 < m; ++k2) {
    const int base = p * k2;
    for (int k1 = 1; k1 <= h; ++k1) {
      const int k = base + k1;  // never 0 or n/2
      float* v = z + 2 * ((k1 - 1) * M + k2);
      if (k < half) {
        v[0] = in[2 * k];
        v[1] = in[2 * k + 1];
      } else {
        v[0] = in[2 * (n_ - k)];
        v[1] = -in[2 * (n_ - k) + 1];
      }
    }
  }
  fftwf_execute_dft_c2r(inv0_, spec0_, real0_);
  fftwf_execute_dft(inv_, z_, z_);
  // V(k1, n2) = U(k1, n2) · conj twiddle, split into real and imaginary planes.
  for (int k = 0; k < h; ++k) {
    const float* u = z + 2 * (k * M);
    const float* t = twiddle_ + 2 * (k * M);
    float* re = sym_ + k * M;
    float* im = anti_ + k * M;
    for (int l = 0; l < m; ++l) {
      const float ur = u[2 * l], ui = u[2 * l + 1], tr = t[2 * l], ti = t[2 * l + 1];
      re[l] = ur * tr + ui * ti;
      im[l] = ui * tr - ur * ti;
    }
  }
  inverseSums(p, h, m, real0_, cos_, sin_, sym_, anti_, scale, x);
}

}  // namespace starfilter::dft
