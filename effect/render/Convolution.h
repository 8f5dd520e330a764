// Circular convolution of a highlight plane with a star kernel in the frequency domain.
#pragma once

#include "effect/render/WorkBuffer.h"
#include "platform/dft/IppiDft.h"

// Replaces a real W-wide plane by its spectrum, in place. The driver transforms a channel's
// highlights with it before it builds that channel's kernel.
void TransformPlaneForward(float* plane, int W, const IppiDFTSpec_R_32f* pSpec);

// Given pPlane holding the spectrum of a W × H highlight plane (TransformPlaneForward) and pKernel
// a real W × H kernel with its origin at element (0, 0), leaves in pPlane the circular convolution
//   R(x, y) = sum over i, j of P(i, j) × K((x - i) mod W, (y - j) mod H)
// with no further factor: pSpec's forward transform is unscaled and its inverse divides by W × H.
// The kernel is released before the inverse transform, so a plane and a kernel never outlive the
// channel and the inverse runs with one plane alive.
void ConvolvePlane(float* pPlane, WorkBuffer pKernel, int W, int H, const IppiDFTSpec_R_32f* pSpec);

// TransformPlaneForward for a plane whose rows outside [firstRow, endRow) are zero: those rows are
// neither transformed nor read, and the spectrum is the same.
void TransformHighlightsForward(float* plane, int W, int firstRow, int endRow, const IppiDFTSpec_R_32f* pSpec);

// ConvolvePlane computing only rows [0, keptRows) of the result, the rows a copy keeps; the other
// rows of pPlane are left holding unspecified values.
void ConvolveKeptRows(float* pPlane, WorkBuffer pKernel, int W, int H, int keptRows,
                      const IppiDFTSpec_R_32f* pSpec);
