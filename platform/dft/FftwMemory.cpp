#include "platform/dft/FftwMemory.h"

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace starfilter::dft {

namespace {

// The sizes below were measured with FFTW 3.3.10 and FFTW_ESTIMATE by counting the allocations
// FFTW cannot survive (fftwf_malloc_plain's) for every multiple of 16 from 16 to 23168 as the width
// (16 rows) and as the height (32 and 48 columns), and for square sizes up to 23168 × 23168.
//
// What malloc may ask of the system beyond the bytes requested: glibc grows its heap by the request
// plus a 128 KiB pad, and when the heap cannot grow it maps at least 1 MiB instead.
constexpr std::size_t kAllocatorOverhead = (std::size_t{5} << 20) / 4;
// The planner's own tables: its set-up in a fresh process took 0.17 MB, and its wisdom table, which
// grows by doubling, 0.98 MB in its last step after every width and every height the renderer can
// ask for (1448 of each) had been planned in one process. Room for the table to double once more.
constexpr std::size_t kPlannerTables = std::size_t{3} << 20;
// Plans and their twiddle tables: at most 11 bytes per point of width + height (16336 × 16336,
// whose prime factor 1021 FFTW plans by itself), about three times that.
constexpr std::size_t kPlannerBytesPerPoint = 32;
// The transforms take at most one buffer at a time: at most 4.3 bytes per point of a row (98 KB at
// width 23136) and 2.9 per point of a column; nothing at all at 2000 × 2000 or 3008 × 2160.
// About twice that, counted over both sides.
constexpr std::size_t kExecutionBytesPerPoint = 8;

std::size_t points(int width, int height) {
  return static_cast<std::size_t>(width) + static_cast<std::size_t>(height);
}

void* mapBlock(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

}  // namespace

std::size_t plannerRoom(int width, int height) {
  return kPlannerTables + kPlannerBytesPerPoint * points(width, height) + kAllocatorOverhead;
}

std::size_t executionReserve(int width, int height) {
  return kExecutionBytesPerPoint * points(width, height) + kAllocatorOverhead;
}

bool memoryAvailable(std::size_t bytes) {
  void* block = mapBlock(bytes);
  if (!block) return false;
  munmap(block, bytes);
  return true;
}

MemoryReserve::~MemoryReserve() { release(); }

bool MemoryReserve::take(std::size_t bytes) {
  release();
  wanted_ = bytes;
  block_ = mapBlock(bytes);
  held_ = block_ ? bytes : 0;
  return block_ != nullptr;
}

void MemoryReserve::release() {
  if (block_) munmap(block_, held_);
  block_ = nullptr;
  held_ = 0;
}

void MemoryReserve::retake() {
  if (block_ || wanted_ == 0) return;
  std::size_t bytes = wanted_;
  block_ = mapBlock(bytes);
#if defined(__GLIBC__)
  if (!block_) {
    // FFTW's buffers came from the top of the heap, which glibc keeps for reuse.
    malloc_trim(0);
    block_ = mapBlock(bytes);
  }
#endif
  // Whatever space stays in the heap serves FFTW's next buffers as well as the reserve would.
  constexpr std::size_t kSmallest = std::size_t{64} << 10;
  while (!block_ && bytes / 2 >= kSmallest) {
    bytes /= 2;
    block_ = mapBlock(bytes);
  }
  held_ = block_ ? bytes : 0;
}

}  // namespace starfilter::dft
