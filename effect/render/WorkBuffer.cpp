#include "effect/render/WorkBuffer.h"

#include <atomic>
#include <new>

namespace {

std::atomic<std::size_t> g_allocated{0};
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peakLive{0};
std::atomic<std::size_t> g_failCountdown{0};

void RaisePeak(std::size_t live) {
    std::size_t peak = g_peakLive.load();
    while (live > peak && !g_peakLive.compare_exchange_weak(peak, live)) {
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

}  // namespace

void WorkBufferRelease::operator()(float* plane) const noexcept {
    if (plane == nullptr) return;
    delete[] plane;
    g_live.fetch_sub(1);
}

WorkBuffer AllocateZeroedFloats(std::size_t count) {
    if (InjectedFailureDue()) throw std::bad_alloc();
    WorkBuffer plane(new float[count]());
    g_allocated.fetch_add(1);
    RaisePeak(g_live.fetch_add(1) + 1);
    return plane;
}

WorkBufferCounters GetWorkBufferCounters() {
    return WorkBufferCounters{g_allocated.load(), g_live.load(), g_peakLive.load()};
}

void ResetWorkBufferCounters() {
    g_allocated.store(0);
    g_peakLive.store(g_live.load());
}

void FailNthWorkBufferAllocation(std::size_t n) { g_failCountdown.store(n); }
