// Out of memory, in child processes under an address-space limit: creation either succeeds or
// returns ippStsMemAllocErr, and transforms always run, however little memory is left; FFTW, which
// aborts when an allocation of its own fails, never gets to.

#include "platform/dft/DftTuning.h"
#include "tests/dft/DftTestSupport.h"
#include "tests/reliability/LittleMemory.h"

using namespace dfttest;
using littlememory::RunWithLittleMemory;

namespace {

// Child exit codes.
constexpr int kSame = 0, kRefused = 1, kDifferent = 2;

// Sizes whose FFTW transforms take buffers while they run: rows by the split (6000), rows with a
// prime factor FFTW plans itself (4112 = 16·257), the widest row buffer measured (23136), and
// columns (2512).
const IppiSize kSizes[] = {{6000, 16}, {4112, 16}, {23136, 16}, {32, 2512}};

TEST(DftMemory, TransformsRunWhenNoMemoryIsLeft) {
  if (!littlememory::kLimitsWork) GTEST_SKIP() << littlememory::kSanitizerSkip;
  for (const IppiSize size : kSizes) {
    const int W = size.width, H = size.height;
    const SpecPtr spec = makeSpec(W, H);
    const Plane input = randomPlane(W, H, 7);
    Plane spectrum = input;
    ASSERT_EQ(forward(spectrum, W, spec.get()), ippStsNoErr);
    Plane back = spectrum;
    ASSERT_EQ(inverse(back, W, spec.get()), ippStsNoErr);
    Plane p = input;  // allocated before the child takes all memory
    const int status = RunWithLittleMemory(0, [&] {
      for (int round = 0; round < 2; ++round) {  // the second after the reserve was taken back
        p = input;
        forward(p, W, spec.get());
        if (!sameBits(p, spectrum)) return kDifferent;
        inverse(p, W, spec.get());
        if (!sameBits(p, back)) return kDifferent;
      }
      return kSame;
    });
    ASSERT_TRUE(WIFEXITED(status)) << W << "x" << H << ": killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kSame) << W << "x" << H;
  }
}

// Limits in steps of 16 KiB across the memory a creation takes (planner included): each child
// makes a DFT spec the planner has never seen or is refused.
TEST(DftMemory, CreationUnderAnyLimitSucceedsOrIsRefused) {
  if (!littlememory::kLimitsWork) GTEST_SKIP() << littlememory::kSanitizerSkip;
  for (const IppiSize size : {IppiSize{6000, 16}, IppiSize{4112, 32}}) {
    const int W = size.width, H = size.height;
    const Plane input = randomPlane(W, H, 7);
    Plane spectrum = input, p = input;
    ASSERT_EQ(forward(spectrum, W, makeSpec(W, H).get()), ippStsNoErr);
    starfilter::dft::forgetWisdom();
    int made = 0, refused = 0;
    for (long extra = 0; extra < (5L << 20); extra += 16L << 10) {
      const int status = RunWithLittleMemory(extra, [&] {
        IppiDFTSpec_R_32f* s = nullptr;
        if (ippiDFTInitAlloc_R_32f(&s, size, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast) != ippStsNoErr)
          return s == nullptr ? kRefused : kDifferent;
        forward(p, W, s);
        return sameBits(p, spectrum) ? kSame : kDifferent;
      });
      ASSERT_TRUE(WIFEXITED(status)) << W << "x" << H << ", " << extra << " bytes: killed by signal "
                                     << WTERMSIG(status);
      ASSERT_NE(WEXITSTATUS(status), kDifferent) << W << "x" << H << ", " << extra << " bytes";
      ++(WEXITSTATUS(status) == kSame ? made : refused);
    }
    EXPECT_GT(made, 0) << W << "x" << H;
    EXPECT_GT(refused, 0) << W << "x" << H;
  }
}

}  // namespace
