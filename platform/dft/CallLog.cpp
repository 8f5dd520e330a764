#include "platform/dft/CallLog.h"

#include <mutex>
#include <new>

namespace starfilter::dft {

std::atomic<bool> g_callLogOn{false};

namespace {

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

std::vector<DftCall>& calls() {
  static std::vector<DftCall> c;
  return c;
}

}  // namespace

void recordCall(const DftCall& call) {
  std::lock_guard<std::mutex> lock(logMutex());
  if (!callLogOn()) return;
  try {
    calls().push_back(call);
  } catch (const std::bad_alloc&) {
    // A log too big for memory loses the call; the operation itself must not fail for it.
  }
}

void startCallLog() {
  std::lock_guard<std::mutex> lock(logMutex());
  calls().clear();
  g_callLogOn.store(true, std::memory_order_relaxed);
}

void stopCallLog() {
  std::lock_guard<std::mutex> lock(logMutex());
  g_callLogOn.store(false, std::memory_order_relaxed);
}

std::vector<DftCall> callLog() {
  std::lock_guard<std::mutex> lock(logMutex());
  return calls();
}

}  // namespace starfilter::dft
