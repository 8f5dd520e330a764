// The inside of a DFT spec, shared by the parts of the DFT layer: the operations (IppiDft.cpp),
// the row pass (RowPass.cpp) and the column pass (ColumnPass.cpp).

#ifndef STARFILTER_PLATFORM_DFT_DFTSPEC_H
#define STARFILTER_PLATFORM_DFT_DFTSPEC_H

#include "platform/dft/FftwMemory.h"

#include <fftw3.h>

#include <cstddef>

namespace starfilter::dft {
class SparseRowDft;
class SplitRealDft;
}  // namespace starfilter::dft

struct IppiDFTSpec_R_32f {
  int width = 0;
  int height = 0;
  int half = 0;  // complex numbers per packed row
  bool scaleFwd = false;
  bool scaleInv = false;
  float fwdScale = 1.0f;
  float invScale = 1.0f;
  std::size_t plannerRoom = 0;  // checked for before each planner call (FftwMemory.h)
  // Given back while FFTW transforms, for the buffers it takes then; the transforms are const.
  mutable starfilter::dft::MemoryReserve reserve;

  // Row pass.
  int rowFactor = 0;                               // split's factor p, 0 for FFTW's rows
  starfilter::dft::SplitRealDft* split = nullptr;  // the rows' transform when set, else rowFwd/rowInv
  fftwf_plan rowFwd = nullptr;
  fftwf_plan rowInv = nullptr;
  float* rowReal = nullptr;          // width floats
  fftwf_complex* rowSpec = nullptr;  // half + 1 complex
  starfilter::dft::SparseRowDft* sparse = nullptr;  // forward rows with at most sparseLimit values
  int sparseLimit = 0;

  // Column pass.
  int block = 0;        // complex columns per block (one sweep over the rows)
  int batch = 0;        // columns per FFTW call within a block; block is a multiple of it
  bool halves = false;  // columns transformed as even and odd halves (columnHalvesFor)
  int colLength = 0;    // points per FFTW column transform: height, or height / 2 with halves
  float* colBuf = nullptr;  // block columns of height complex, each column contiguous: the gathered
  float* colOut = nullptr;  // block and its transforms (out of place: FFTW copies in-place ones)
  float* halfTwRe = nullptr;  // with halves, for k < height / 2: (cos, cos) of 2πk / height
  float* halfTwIm = nullptr;  //                                   (sin, −sin) of 2πk / height
  fftwf_plan colFwd = nullptr;     // `batch` columns
  fftwf_plan colInv = nullptr;
  fftwf_plan colFwdRem = nullptr;  // half % batch columns, the end of the last block
  fftwf_plan colInvRem = nullptr;
};

namespace starfilter::dft {

using Spec = IppiDFTSpec_R_32f;

// FFTW_MEASURE plans of these 1-D transforms took 0.13 to 0.68 s each to make on the development
// machine (a 1080p frame's transforms take about 0.2 s); FFTW_PATIENT 14 to 28 s. Extra flags on
// the column plans (FFTW_NO_SLOW, FFTW_NO_VRANK_SPLITS, ...) measured within 1 % of none.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

// Set-up and release of each pass for the spec's size. The caller holds FFTW's planner lock.
// A set-up fails when memory cannot be had, the planner's room included; a failed set-up leaves
// what it made for the release.
bool setUpRowPass(Spec* s);
void releaseRowPass(Spec* s);
bool setUpColumnPass(Spec* s);
void releaseColumnPass(Spec* s);

// The passes, in place on a plane of the spec's size. Forward: rows, then columns; inverse:
// columns, then rows.
void rowsForward(const Spec* s, float* plane);
void rowsInverse(const Spec* s, float* plane);
void columnsForward(const Spec* s, float* plane);
void columnsInverse(const Spec* s, float* plane);

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_DFTSPEC_H
