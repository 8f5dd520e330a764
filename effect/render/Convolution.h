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
// The kernel is released before the inverse transform, so the inverse runs with one plane alive.
void ConvolvePlane(float* pPlane, WorkBuffer pKernel, int W, int H, const IppiDFTSpec_R_32f* pSpec);
