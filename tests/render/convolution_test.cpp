/*
 * Checks ConvolvePlane, the frequency-domain circular convolution of one float plane by a kernel,
 * on a 48 × 32 grid. The fixture builds one real DFT spec per test in SetUp and frees it in
 * TearDown. Convolve copies the kernel into a zeroed WorkBuffer, transforms the plane forward,
 * then hands both to ConvolvePlane, moving the kernel buffer in. Results are judged by their
 * largest error relative to the largest expected magnitude.
 */
#include "effect/render/Convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Multiples of 16 that are not powers of two, like the renderer's sides.
constexpr int kW = 48, kH = 32;
constexpr double kTolerance = 1e-5;  // relative to the largest expected magnitude

class Convolution : public ::testing::Test {
protected:
    void SetUp() override {
        // IPP_FFT_DIV_INV_BY_N scales the inverse by 1 / (W·H), so a round trip yields the plain
        // convolution sum; the ASSERT below stops the test before any call with a null spec.
        ippiDFTInitAlloc_R_32f(&spec_, IppiSize{kW, kH}, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast);
        ASSERT_NE(spec_, nullptr);
    }
    void TearDown() override { ippiDFTFree_R_32f(spec_); }

    // The plane is taken by value, so the caller's vector stays untouched and the result comes
    // back in the copy. The forward transform of the plane comes first, and the kernel buffer is
    // moved into ConvolvePlane.
    std::vector<float> Convolve(std::vector<float> plane, const std::vector<float>& kernel) const {
        WorkBuffer k = AllocateZeroedFloats(kernel.size());
        std::copy(kernel.begin(), kernel.end(), k.get());
        TransformPlaneForward(plane.data(), kW, spec_);
        ConvolvePlane(plane.data(), std::move(k), kW, kH, spec_);
        return plane;
    }

    IppiDFTSpec_R_32f* spec_ = nullptr;
};

// Expected must hold at least one non-zero element, or the quotient divides by zero.
double RelativeLInf(const std::vector<float>& actual, const std::vector<double>& expected) {
    double scale = 0, err = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        scale = std::max(scale, std::fabs(expected[i]));
        err = std::max(err, std::fabs(actual[i] - expected[i]));
    }
    return err / scale;
}

// A highlight v at (i, j) and a single kernel element k at (kx, ky) give v × k at (i + kx, j + ky),
// wrapped, and about 0 everywhere else.
struct ImpulseCase {
    const char* name;
    int i, j, kx, ky, expectedX, expectedY;
};

class ConvolutionImpulse : public Convolution, public ::testing::WithParamInterface<ImpulseCase> {};

TEST_P(ConvolutionImpulse, MovesTheHighlightByTheKernelOffset) {
    const ImpulseCase& c = GetParam();
    std::vector<float> plane(kW * kH, 0.0f), kernel(kW * kH, 0.0f);
    plane[c.j * kW + c.i] = 0.75f;
    kernel[c.ky * kW + c.kx] = 2.0f;
    std::vector<double> expected(kW * kH, 0.0);
    expected[c.expectedY * kW + c.expectedX] = 1.5;
    EXPECT_LT(RelativeLInf(Convolve(plane, kernel), expected), kTolerance);
}

// The peak is 0.75 × 2 = 1.5. In diagonalWrap, (40 + 10) mod 48 = 2 and (30 + 4) mod 32 = 2; in
// oneColumnLeft, a kernel at column 47 acts as −1, since (7 + 47) mod 48 = 6.
INSTANTIATE_TEST_SUITE_P(Shifts, ConvolutionImpulse,
                         ::testing::Values(ImpulseCase{"originKernel", 7, 5, 0, 0, 7, 5},
                                           ImpulseCase{"oneColumnLeft", 7, 5, kW - 1, 0, 6, 5},
                                           ImpulseCase{"leftEdgeWrapsToRightMargin", 0, 5, kW - 1, 0, kW - 1, 5},
                                           ImpulseCase{"upWrapsToBottom", 3, 0, 0, kH - 1, 3, kH - 1},
                                           ImpulseCase{"diagonalWrap", 40, 30, 10, 4, 2, 2}),
                         [](const ::testing::TestParamInfo<ImpulseCase>& info) { return std::string(info.param.name); });

TEST_F(Convolution, MatchesDirectDoublePrecisionConvolution) {
    // The fixed seed gives the same planes, and so the same result, on every run.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> P(kW * kH), K(kW * kH);
    for (float& v : P) v = value(rng);
    for (float& v : K) v = value(rng);
    std::vector<double> R(kW * kH, 0.0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int j = 0; j < kH; ++j)
                for (int i = 0; i < kW; ++i)
                    R[y * kW + x] += double(P[j * kW + i]) * K[((y - j + kH) % kH) * kW + (x - i + kW) % kW];
    EXPECT_LT(RelativeLInf(Convolve(P, K), R), kTolerance);
}

}  // namespace
