// The DFT layer's side of the call log of DftTuning.h.

#ifndef STARFILTER_PLATFORM_DFT_CALLLOG_H
#define STARFILTER_PLATFORM_DFT_CALLLOG_H

#include "platform/dft/DftTuning.h"

#include <atomic>

namespace starfilter::dft {

extern std::atomic<bool> g_callLogOn;

inline bool callLogOn() { return g_callLogOn.load(std::memory_order_relaxed); }

// Appends one call (a no-op if recording stopped meanwhile). Never throws.
void recordCall(const DftCall& call);

}  // namespace starfilter::dft

#endif  // STARFILTER_PLATFORM_DFT_CALLLOG_H
