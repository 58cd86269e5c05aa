#include "platform/provider_probe.h"

#include <atomic>

#include "platform/probe_state.h"

namespace sealwort::platform::probe {

namespace {
std::atomic<long> g_acquired{0};
std::atomic<long> g_released{0};
std::atomic<int> g_failuresLeft{0};
std::atomic<DWORD> g_failureError{0};
}  // namespace

long AcquiredContexts() { return g_acquired.load(); }
long ReleasedContexts() { return g_released.load(); }

void FailAcquisitions(int count, DWORD error) {
  g_failureError.store(error);
  g_failuresLeft.store(count);
}

bool TakeAcquireFailure(DWORD &error) {
  int left = g_failuresLeft.load();
  while (left > 0) {
    if (g_failuresLeft.compare_exchange_weak(left, left - 1)) {
      error = g_failureError.load();
      return true;
    }
  }
  return false;
}

void CountAcquired() { g_acquired.fetch_add(1); }
void CountReleased() { g_released.fetch_add(1); }

}  // namespace sealwort::platform::probe
