// The two-dimensional real DFT that the star renderer calls for its convolutions.
//
// The four operations carry the names, argument orders and contracts of Intel IPP's 2-D real DFT;
// the implementation is our own, on single-precision FFTW. The packed spectrum layout is our own
// too: only these operations read or write it.
//
// Plan / execute / destroy: ippiDFTInitAlloc_R_32f does all the expensive work once (FFTW plans,
// every scratch buffer the transforms need, about 1.2 MB at 3008 × 2160 and at 6000 × 4320,
// besides FFTW's own tables); the transforms ignore pBuffer and allocate nothing of their own (some
// FFTW plans take a temporary buffer while they run), and may be called on any plane of the
// DFT spec's size, one call at a time per DFT spec (it holds the scratch).
// Running out of memory never ends the process (FFTW itself would abort): creation makes sure of
// the memory FFTW takes while it plans and holds back, for the transforms, the memory their FFTW
// buffers take (FftwMemory.h); when that cannot be had, creation fails with ippStsMemAllocErr.
// The forward transform finds the plane's all-zero rows itself and skips their work; the spectrum
// is the same, bit for bit, as with every row transformed.
// No operation throws; each reports through its status, and an operation that returns an error
// has touched nothing. Transforms run on the calling thread only.
//
// Scaling (flag of the DFT spec; N = width × height):
//   IPP_FFT_NODIV_BY_ANY   forward unscaled,     inverse unscaled (forward then inverse gives N × x)
//   IPP_FFT_DIV_INV_BY_N   forward unscaled,     inverse divided by N      <- what the renderer uses
//   IPP_FFT_DIV_FWD_BY_N   forward divided by N, inverse unscaled
//   IPP_FFT_DIV_BY_SQRTN   both divided by sqrt(N)
// Forward is F(u, v) = Σ_x Σ_y f(x, y) · exp(-2πi (u·x / W + v·y / H)), the inverse has the opposite
// sign. With IPP_FFT_DIV_INV_BY_N, forward(P), forward(K), ippiMulPack_32f_C1IR and the inverse
// give the circular convolution R(x, y) = Σ_i Σ_j P(i, j) · K((x − i) mod W, (y − j) mod H) with no
// further factor (the other flags give N·R, R / N and R / sqrt(N), in the order above).
//
// Sizes: width must be even (>= 2), height >= 1, and 4 × width × height bytes must fit in a signed
// 32-bit int. The renderer's sides are multiples of 16; nothing here relies on powers of two.
// Planes are row-major with rows exactly 4 × width bytes apart (srcDstStep must equal that).
//
// Packed layout ("pack"), W × H floats in place of the real plane. Read each row as W/2 complex
// numbers (float pairs); c(k, r) is complex element k of row r, r = 0..H-1, k = 0..W/2-1.
//   For k >= 1:  c(k, r) = F(k, r)                              (plain complex spectrum values)
//   For k == 0:  the two real-input columns u = 0 and u = W/2, whose column spectra are Hermitian:
//                A(v) = F(0, v), B(v) = F(W/2, v), so only v = 0..H/2 are stored:
//     c(0, 0)     = (A(0), B(0))            two real numbers, not one complex number
//     c(0, H/2)   = (A(H/2), B(H/2))        two real numbers (only when H is even)
//     c(0, v)     = A(v)                    for 0 < v < H − v
//     c(0, H − v) = B(v)                    for 0 < v < H − v
// So the product of two packs is the complex product of every float pair, except the pairs
// c(0, 0) and c(0, H/2), which are multiplied component by component.

#ifndef STARFILTER_PLATFORM_DFT_IPPIDFT_H
#define STARFILTER_PLATFORM_DFT_IPPIDFT_H

typedef float Ipp32f;
typedef unsigned char Ipp8u;
typedef int IppStatus;

enum {
  ippStsNoErr = 0,
  ippStsSizeErr = -6,           // a side <= 0, an odd width, or 4·W·H beyond INT32_MAX
  ippStsNullPtrErr = -8,        // a null plane, spectrum or DFT spec pointer
  ippStsMemAllocErr = -9,       // creation could not get its memory or its FFTW plans
  ippStsStepErr = -14,          // a row step other than 4 × width (or, for MulPack, below it)
  ippStsFftFlagErr = -49,       // a scaling flag other than the four below
  ippStsContextMatchErr = -17,  // the DFT spec is not a live one made by ippiDFTInitAlloc_R_32f
};

struct IppiSize {
  int width;
  int height;
};

// The hint is accepted and ignored: there is one algorithm, the fast one, and it is exact to
// single-precision rounding.
enum IppHintAlgorithm { ippAlgHintNone = 0, ippAlgHintFast = 1, ippAlgHintAccurate = 2 };

enum {
  IPP_FFT_DIV_FWD_BY_N = 1,
  IPP_FFT_DIV_INV_BY_N = 2,
  IPP_FFT_DIV_BY_SQRTN = 4,
  IPP_FFT_NODIV_BY_ANY = 8
};

struct IppiDFTSpec_R_32f;  // opaque

// Creates the DFT spec for real planes of roiSize. On success *pDFTSpec designates it; on any
// error *pDFTSpec is set to null (when pDFTSpec itself is not null). Creation chooses nothing by
// timing: a size gets the same plans, and a plane the same transform bits, in every process on the
// same machine and build. Creation and release may be called from any thread.
IppStatus ippiDFTInitAlloc_R_32f(IppiDFTSpec_R_32f** pDFTSpec, IppiSize roiSize, int flag,
                                 IppHintAlgorithm hint);

// Releases a DFT spec. A null pointer is ippStsNullPtrErr and does nothing.
IppStatus ippiDFTFree_R_32f(IppiDFTSpec_R_32f* pDFTSpec);

// Forward transform, in place: the real plane (rows srcDstStep bytes apart) becomes its pack.
// pBuffer is ignored (null is what the renderer passes).
IppStatus ippiDFTFwd_RToPack_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep,
                                      const IppiDFTSpec_R_32f* pDFTSpec, Ipp8u* pBuffer);

// pSrcDst = pSrcDst × pSrc, element by element as complex numbers in the packed layout above;
// pSrc is only read. Steps must be multiples of 4 and at least 4 × roiSize.width; width even.
// pSrc may equal pSrcDst (squares the spectrum); other overlaps are not supported.
IppStatus ippiMulPack_32f_C1IR(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep,
                               IppiSize roiSize);

// Inverse transform, in place: the pack becomes the real plane, scaled as the flag says.
IppStatus ippiDFTInv_PackToR_32f_C1IR(Ipp32f* pSrcDst, int srcDstStep,
                                      const IppiDFTSpec_R_32f* pDFTSpec, Ipp8u* pBuffer);

#endif  // STARFILTER_PLATFORM_DFT_IPPIDFT_H
