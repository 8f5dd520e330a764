#include "effect/render/WorkBuffer.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

std::atomic<std::size_t> g_allocated{0};
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peakLive{0};
std::atomic<std::size_t> g_liveBytes{0};
std::atomic<std::size_t> g_peakLiveBytes{0};
std::atomic<std::size_t> g_failCountdown{0};

void RaisePeak(std::atomic<std::size_t>& peakSeen, std::size_t live) {
    std::size_t peak = peakSeen.load();
    while (live > peak && !peakSeen.compare_exchange_weak(peak, live)) {
    }
}

// True when the armed countdown reaches this allocation.
bool InjectedFailureDue() {
    std::size_t remaining = g_failCountdown.load();
    while (remaining != 0) {
        if (g_failCountdown.compare_exchange_weak(remaining, remaining - 1)) return remaining == 1;
    }
    return false;
}

// A plane of a large frame lies far above the allocator's mapping threshold, so every one is a fresh
// mapping and every 4 KiB page of it faults when first cleared: about a third of a 2160p render.
// Asking for huge pages over the plane's 2 MiB-aligned interior cuts those faults by 512.
void PreferHugePages(float* plane, std::size_t count) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(plane);
    const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + count * sizeof(float)) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)plane;
    (void)count;
#endif
}

}  // namespace

void WorkBufferRelease::operator()(float* plane) const noexcept {
    if (plane == nullptr) return;
    delete[] plane;
    g_live.fetch_sub(1);
    g_liveBytes.fetch_sub(count * sizeof(float));
}

WorkBuffer AllocateZeroedFloats(std::size_t count) {
    if (InjectedFailureDue()) throw std::bad_alloc();
    WorkBuffer plane(new float[count], WorkBufferRelease{count});
    PreferHugePages(plane.get(), count);
    std::memset(plane.get(), 0, count * sizeof(float));
    g_allocated.fetch_add(1);
    RaisePeak(g_peakLive, g_live.fetch_add(1) + 1);
    const std::size_t bytes = count * sizeof(float);
    RaisePeak(g_peakLiveBytes, g_liveBytes.fetch_add(bytes) + bytes);
    return plane;
}

WorkBufferCounters GetWorkBufferCounters() {
    return WorkBufferCounters{g_allocated.load(), g_live.load(), g_peakLive.load(), g_liveBytes.load(),
                              g_peakLiveBytes.load()};
}

void ResetWorkBufferCounters() {
    g_allocated.store(0);
    g_peakLive.store(g_live.load());
    g_peakLiveBytes.store(g_liveBytes.load());
}

void FailNthWorkBufferAllocation(std::size_t n) { g_failCountdown.store(n); }
