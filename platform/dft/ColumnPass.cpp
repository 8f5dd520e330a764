// The column pass of the 2-D DFT (see IppiDft.cpp): blocks of the plane's complex columns
// transposed into a scratch, transformed there and transposed back.

#include "platform/dft/DftSpec.h"
#include "platform/dft/DftTuning.h"
#include "platform/dft/Transpose.h"
#include "platform/dft/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace starfilter::dft {

// FFTW_ESTIMATE's plans for columns above about 3000 points are poor (4320: 26 us per column,
// two halves of 2160 points 8.5 us each); below that the halves measured no faster.
bool columnHalvesFor(int height) { return height > 3072 && height % 8 == 0; }

namespace {

// Complex column 0 after its c2c: Z = DFT(a + i·b) becomes the pack of A = DFT(a), B = DFT(b).
// Z(0) = (A(0), B(0)) and Z(H/2) = (A(H/2), B(H/2)) already are what the pack holds.
void separateColumnZero(float* buf, int H) {
  for (int v = 1, m = H - 1; v < m; ++v, --m) {
    float* p = buf + 2 * static_cast<std::size_t>(v);
    float* q = buf + 2 * static_cast<std::size_t>(m);
    const float a = p[0], b = p[1], c = q[0], d = q[1];
    p[0] = (a + c) * 0.5f;
    p[1] = (b - d) * 0.5f;
    q[0] = (b + d) * 0.5f;
    q[1] = (c - a) * 0.5f;
  }
}

// The reverse: the pack of A and B in column 0 becomes Z = A + i·B over all H rows.
void joinColumnZero(float* buf, int H) {
  for (int v = 1, m = H - 1; v < m; ++v, --m) {
    float* p = buf + 2 * static_cast<std::size_t>(v);
    float* q = buf + 2 * static_cast<std::size_t>(m);
    const float ar = p[0], ai = p[1], br = q[0], bi = q[1];
    p[0] = ar - bi;
    p[1] = ai + br;
    q[0] = ar + bi;
    q[1] = br - ai;
  }
}

typedef float Complex4 __attribute__((vector_size(32)));  // four complex numbers

// By reference: a 32-byte vector passed by value has no calling convention without AVX.
__attribute__((always_inline)) inline void load4(Complex4& v, const float* p) {
  __builtin_memcpy(&v, p, sizeof v);
}
__attribute__((always_inline)) inline void store4(float* p, const Complex4& v) {
  __builtin_memcpy(p, &v, sizeof v);
}
// Each (re, im) pair as (im, re).
#define SwapParts(v) __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6)

// The radix-2 step of nb columns of H points held as their halves' spectra E and O (each column:
// E in [0, H/2), O in [H/2, H)). Forward: X(k) = E(k) + t·O(k), X(k + H/2) = E(k) − t·O(k),
// t = exp(−2πi k / H). Inverse, from X: E = X(k) + X(k + H/2), O = (X(k) − X(k + H/2))·conj t.
// H is a multiple of 8, so the halves go four complex numbers at a time.

STARFILTER_VECTOR_CLONES
void joinHalves(float* buf, std::size_t nb, std::size_t H, const float* twRe, const float* twIm) {
  const std::size_t n = H / 2;
  for (std::size_t b = 0; b < nb; ++b) {
    float* e = buf + 2 * b * H;
    float* o = e + 2 * n;
    for (std::size_t k = 0; k < 2 * n; k += 8) {
      Complex4 x, y, c, sn;
      load4(x, e + k);
      load4(y, o + k);
      load4(c, twRe + k);
      load4(sn, twIm + k);
      const Complex4 ty = y * c + SwapParts(y) * sn;
      store4(e + k, x + ty);
      store4(o + k, x - ty);
    }
  }
}

STARFILTER_VECTOR_CLONES
void splitHalves(float* buf, std::size_t nb, std::size_t H, const float* twRe, const float* twIm) {
  const std::size_t n = H / 2;
  for (std::size_t b = 0; b < nb; ++b) {
    float* e = buf + 2 * b * H;
    float* o = e + 2 * n;
    for (std::size_t k = 0; k < 2 * n; k += 8) {
      Complex4 x, y, c, sn;
      load4(x, e + k);
      load4(y, o + k);
      load4(c, twRe + k);
      load4(sn, twIm + k);
      const Complex4 d = x - y;
      store4(e + k, x + y);
      store4(o + k, d * c - SwapParts(d) * sn);
    }
  }
}

// The FFTs of the nb columns of a block, `batch` at a time, from colBuf into colOut.
void columnFfts(const Spec* s, std::size_t nb, bool fwd) {
  const std::size_t H = static_cast<std::size_t>(s->height);
  const std::size_t batch = static_cast<std::size_t>(s->batch);
  fftwf_complex* in = reinterpret_cast<fftwf_complex*>(s->colBuf);
  fftwf_complex* out = reinterpret_cast<fftwf_complex*>(s->colOut);
  for (std::size_t b = 0; b < nb; b += batch) {
    fftwf_plan plan = b + batch <= nb ? (fwd ? s->colFwd : s->colInv) : (fwd ? s->colFwdRem : s->colInvRem);
    fftwf_execute_dft(plan, in + b * H, out + b * H);
  }
}

// The block's columns into the scratch: in plane order, or as even rows then odd rows.
void gatherBlock(const Spec* s, const float* col, std::size_t nb) {
  const std::size_t H = static_cast<std::size_t>(s->height), half = static_cast<std::size_t>(s->half);
  if (!s->halves) {
    gatherColumns(col, half, H, nb, s->colBuf, H);
    return;
  }
  gatherColumns(col, 2 * half, H / 2, nb, s->colBuf, H);
  gatherColumns(col + 2 * half, 2 * half, H / 2, nb, s->colBuf + H, H);
}

}  // namespace

void columnsForward(const Spec* s, float* plane) {
  const std::size_t H = static_cast<std::size_t>(s->height), half = static_cast<std::size_t>(s->half);
  for (int c0 = 0; c0 < s->half; c0 += s->block) {
    const std::size_t nb = static_cast<std::size_t>(std::min(s->block, s->half - c0));
    float* col = plane + 2 * static_cast<std::size_t>(c0);
    gatherBlock(s, col, nb);
    columnFfts(s, nb, true);
    if (s->halves) joinHalves(s->colOut, nb, H, s->halfTwRe, s->halfTwIm);
    if (c0 == 0) separateColumnZero(s->colOut, s->height);
    scatterColumns(s->colOut, H, H, nb, col, half, s->scaleFwd, s->fwdScale);
  }
}

void columnsInverse(const Spec* s, float* plane) {
  const std::size_t H = static_cast<std::size_t>(s->height), half = static_cast<std::size_t>(s->half);
  for (int c0 = 0; c0 < s->half; c0 += s->block) {
    const std::size_t nb = static_cast<std::size_t>(std::min(s->block, s->half - c0));
    float* col = plane + 2 * static_cast<std::size_t>(c0);
    gatherColumns(col, half, H, nb, s->colBuf, H);
    if (c0 == 0) joinColumnZero(s->colBuf, s->height);
    if (s->halves) splitHalves(s->colBuf, nb, H, s->halfTwRe, s->halfTwIm);
    columnFfts(s, nb, false);
    if (s->halves) {
      scatterColumns(s->colOut, H, H / 2, nb, col, 2 * half, false, 1.0f);
      scatterColumns(s->colOut + H, H, H / 2, nb, col + 2 * half, 2 * half, false, 1.0f);
    } else {
      scatterColumns(s->colOut, H, H, nb, col, half, false, 1.0f);
    }
  }
}

namespace {

// Blocks of 32 columns (one sweep over the rows gathers 256 bytes of each row), transformed 16 at
// a time, or of 16 for columns of more than 3072 points, so that the block and its transforms
// stay within about 1.1 MB of scratch (the L2 of the development machine is 512 KB).
void chooseBlock(Spec* s) {
  const int block = std::min(s->height > 3072 ? 16 : 32, s->half);
  const int batch = std::min(16, block);
  s->batch = batch;
  s->block = block / batch * batch;
}

// With halves, each column is two transforms of colLength points, one after the other.
fftwf_plan planColumns(Spec* s, int columns, int sign) {
  if (!memoryAvailable(s->plannerRoom)) return nullptr;
  int n = s->colLength;
  const int howmany = s->halves ? 2 * columns : columns;
  fftwf_complex* in = reinterpret_cast<fftwf_complex*>(s->colBuf);
  fftwf_complex* out = reinterpret_cast<fftwf_complex*>(s->colOut);
  return fftwf_plan_many_dft(1, &n, howmany, in, nullptr, 1, n, out, nullptr, 1, n, sign,
                             kPlannerFlags);
}

bool planAllColumns(Spec* s) {
  s->colFwd = planColumns(s, s->batch, FFTW_FORWARD);
  s->colInv = planColumns(s, s->batch, FFTW_BACKWARD);
  const int rem = s->half % s->batch;
  if (rem) {
    s->colFwdRem = planColumns(s, rem, FFTW_FORWARD);
    s->colInvRem = planColumns(s, rem, FFTW_BACKWARD);
  }
  return s->colFwd && s->colInv && (!rem || (s->colFwdRem && s->colInvRem));
}

// The twiddles of the radix-2 step, paired for four complex numbers at a time (joinHalves).
bool makeHalfTwiddles(Spec* s) {
  const std::size_t n = static_cast<std::size_t>(s->height) / 2;
  s->halfTwRe = fftwf_alloc_real(2 * n);
  s->halfTwIm = fftwf_alloc_real(2 * n);
  if (!s->halfTwRe || !s->halfTwIm) return false;
  const double twoPi = 6.283185307179586476925286766559;
  for (std::size_t k = 0; k < n; ++k) {
    const double a = twoPi * static_cast<double>(k) / s->height;
    const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
    s->halfTwRe[2 * k] = s->halfTwRe[2 * k + 1] = c;
    s->halfTwIm[2 * k] = sn;
    s->halfTwIm[2 * k + 1] = -sn;
  }
  return true;
}

bool chooseColumns(Spec* s) {
  const int wanted = tuning().columnHalves;
  const bool possible = s->height % 8 == 0;
  s->halves = wanted == Tuning::kRule ? columnHalvesFor(s->height)
                                                        : wanted == 1 && possible;
  s->colLength = s->halves ? s->height / 2 : s->height;
  return !s->halves || makeHalfTwiddles(s);
}

}  // namespace

bool setUpColumnPass(Spec* s) {
  chooseBlock(s);
  const std::size_t blockBytes = sizeof(fftwf_complex) * static_cast<std::size_t>(s->block) * s->height;
  s->colBuf = static_cast<float*>(fftwf_malloc(blockBytes));
  s->colOut = static_cast<float*>(fftwf_malloc(blockBytes));
  return s->colBuf && s->colOut && chooseColumns(s) && planAllColumns(s);
}

void releaseColumnPass(Spec* s) {
  for (fftwf_plan p : {s->colFwd, s->colInv, s->colFwdRem, s->colInvRem})
    if (p) fftwf_destroy_plan(p);
  fftwf_free(s->colBuf);
  fftwf_free(s->colOut);
  fftwf_free(s->halfTwRe);
  fftwf_free(s->halfTwIm);
}

}  // namespace starfilter::dft
