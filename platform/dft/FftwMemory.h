// Memory for FFTW, secured before FFTW asks for it.
//
// FFTW ends the process ("fftw: alloc.c:29: assertion failed: p", then abort) when one of its own
// allocations fails: its planner allocates, and some plans take temporary buffers while they run
// (fftwf_malloc, which the DFT layer uses for its scratch, only returns null). So FFTW is called
// only where the memory it will take is known to be there:
// - Planning: just before each planner call, a block that covers what the call takes
//   (plannerRoom) is mapped and given back at once; when it cannot be had, the DFT spec's
//   creation fails with ippStsMemAllocErr instead.
// - Transforms: each DFT spec holds a reserve (executionReserve), mapped and never touched, and
//   gives it back just before FFTW runs for one operation and takes it again right after. FFTW
//   frees its buffers before it returns, so in a single-threaded render the space is there to take
//   back.
// Both cost address space and commit charge (which is what ulimit -v and a strict overcommit
// policy count) but no resident memory: their pages are never touched.

#ifndef STARFILTER_PLATFORM_DFT_FFTWMEMORY_H
#define STARFILTER_PLATFORM_DFT_FFTWMEMORY_H

#include <cstddef>

namespace starfilter::dft {

// What one planner call of a DFT spec of W × H may take from the system, and what the
// transforms of one operation may take; see FftwMemory.cpp for the measurements behind both.
std::size_t plannerRoom(int width, int height);
std::size_t executionReserve(int width, int height);

// Whether `bytes` of memory can be had now: they are mapped and given back at once.
bool memoryAvailable(std::size_t bytes);

// A block of address space held for FFTW's transient buffers.
class MemoryReserve {
 public:
  MemoryReserve() = default;
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;
  ~MemoryReserve();

  // Maps the whole reserve; false (holding nothing) when it cannot be had.
  bool take(std::size_t bytes);
  // Gives the reserve back to the system, just before FFTW runs.
  void release();
  // Takes the reserve again after FFTW has returned. Space that FFTW's buffers left in the
  // allocator's heap is handed back to the system first; if the whole still cannot be had
  // (another thread took the space), as much of it as can, so that the next operation gives
  // back at least that.
  void retake();
  std::size_t held() const { return held_; }

 private:
  void* block_ = nullptr;
  std::size_t held_ = 0;
  std::size_t wanted_ = 0;
};

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_FFTWMEMORY_H
