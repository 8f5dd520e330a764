// The renderer's work buffers: zero-filled float planes that release themselves, so every path out
// of a render (std::bad_alloc included) frees them.
#pragma once

#include <cstddef>
#include <memory>

// Releases a plane made by AllocateZeroedFloats and keeps the count of live planes and bytes.
struct WorkBufferRelease {
    std::size_t count = 0;  // floats in the plane
    void operator()(float* plane) const noexcept;
};

using WorkBuffer = std::unique_ptr<float[], WorkBufferRelease>;

// A new plane of `count` zeros. Throws std::bad_alloc when it cannot be allocated.
WorkBuffer AllocateZeroedFloats(std::size_t count);

// What tests observe of the work buffers: every plane of a render comes from AllocateZeroedFloats.
struct WorkBufferCounters {
    std::size_t allocated;  // planes handed out since the last reset
    std::size_t live;       // planes not yet released
    std::size_t peakLive;   // the most planes alive at once since the last reset
    std::size_t liveBytes;
    std::size_t peakLiveBytes;  // the most bytes alive at once since the last reset
};
WorkBufferCounters GetWorkBufferCounters();
void ResetWorkBufferCounters();  // zeroes `allocated` and restarts the peaks from what is live

// Makes the nth allocation from now (counted from 1) throw std::bad_alloc; 0 disarms.
void FailNthWorkBufferAllocation(std::size_t n);
