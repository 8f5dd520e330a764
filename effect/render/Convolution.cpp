/*
 * Forward-transforms planes and convolves them by multiplying packed real spectra in place through
 * the ippi DFT calls.
 */
#include "effect/render/Convolution.h"

namespace {

// The row step in bytes: W floats of 4 bytes each.
int RowStep(int W) { return 4 * W; }

}  // namespace

void TransformPlaneForward(float* plane, int W, const IppiDFTSpec_R_32f* pSpec) {
    ippiDFTFwd_RToPack_32f_C1IR(plane, RowStep(W), pSpec, nullptr);
}

void ConvolvePlane(float* pPlane, WorkBuffer pKernel, int W, int H, const IppiDFTSpec_R_32f* pSpec) {
    TransformPlaneForward(pKernel.get(), W, pSpec);
    ippiMulPack_32f_C1IR(pKernel.get(), RowStep(W), pPlane, RowStep(W), IppiSize{W, H});
    pKernel.reset();
    ippiDFTInv_PackToR_32f_C1IR(pPlane, RowStep(W), pSpec, nullptr);
}
