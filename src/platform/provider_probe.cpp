/*
 * Forwards provider acquisitions and releases to the platform and counts the successful ones; a
 * pending injected failure ends an acquisition before the platform is reached.
 */
#include "platform/provider_probe.h"

#include <atomic>

namespace sealwort::platform::probe {

namespace {

std::atomic<long> g_acquired{0};
std::atomic<long> g_released{0};
std::atomic<int> g_failuresLeft{0};
std::atomic<DWORD> g_failureError{0};

bool TakeAcquireFailure(DWORD &error) {
  int left = g_failuresLeft.load();
  while (left > 0) {
    // A failed exchange reloads `left`, so of two threads racing for the last failure one takes it
    // and the other sees 0.
    if (g_failuresLeft.compare_exchange_weak(left, left - 1)) {
      error = g_failureError.load();
      return true;
    }
  }
  return false;
}

}  // namespace

long AcquiredContexts() { return g_acquired.load(); }
long ReleasedContexts() { return g_released.load(); }

void FailAcquisitions(int count, DWORD error) {
  // Stored before the count, so a thread that sees the new count finds this error in place.
  g_failureError.store(error);
  g_failuresLeft.store(count);
}

BOOL CryptAcquireContextA(HCRYPTPROV *phProv, const char *szContainer, const char *szProvider,
                          DWORD dwProvType, DWORD dwFlags) {
  DWORD injected = 0;
  if (TakeAcquireFailure(injected)) {
    SetLastError(injected);
    return FALSE;
  }
  if (!platform::CryptAcquireContextA(phProv, szContainer, szProvider, dwProvType, dwFlags))
    return FALSE;
  g_acquired.fetch_add(1);
  return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  // A refused release must not count, or the two totals would hide a context still open.
  if (!platform::CryptReleaseContext(hProv, dwFlags)) return FALSE;
  g_released.fetch_add(1);
  return TRUE;
}

}  // namespace sealwort::platform::probe
