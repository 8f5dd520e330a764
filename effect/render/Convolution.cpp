#include "effect/render/Convolution.h"

#include <utility>

namespace {

int RowStep(int W) { return 4 * W; }

void MultiplyByKernel(float* pPlane, WorkBuffer pKernel, int W, int H, const IppiDFTSpec_R_32f* pSpec) {
    TransformPlaneForward(pKernel.get(), W, pSpec);
    ippiMulPack_32f_C1IR(pKernel.get(), RowStep(W), pPlane, RowStep(W), IppiSize{W, H});
}

}  // namespace

void TransformPlaneForward(float* plane, int W, const IppiDFTSpec_R_32f* pSpec) {
    ippiDFTFwd_RToPack_32f_C1IR(plane, RowStep(W), pSpec, nullptr);
}

void TransformHighlightsForward(float* plane, int W, int firstRow, int endRow, const IppiDFTSpec_R_32f* pSpec) {
    starfilterDFTFwd_RToPack_RowRange_32f_C1IR(plane, RowStep(W), firstRow, endRow, pSpec, nullptr);
}

// The kernel is released inside MultiplyByKernel, before the inverse runs.
void ConvolvePlane(float* pPlane, WorkBuffer pKernel, int W, int H, const IppiDFTSpec_R_32f* pSpec) {
    MultiplyByKernel(pPlane, std::move(pKernel), W, H, pSpec);
    ippiDFTInv_PackToR_32f_C1IR(pPlane, RowStep(W), pSpec, nullptr);
}

void ConvolveKeptRows(float* pPlane, WorkBuffer pKernel, int W, int H, int keptRows,
                      const IppiDFTSpec_R_32f* pSpec) {
    MultiplyByKernel(pPlane, std::move(pKernel), W, H, pSpec);
    starfilterDFTInv_PackToR_TopRows_32f_C1IR(pPlane, RowStep(W), keptRows, pSpec, nullptr);
}
