/*
 * Forwards provider calls to the platform's provider while counting the contexts that pass
 * through. Acquisition first consults a budget of injected failures, and only when none is left
 * does it reach the platform. The counters are process-wide and are not reset here, so tests
 * compare them before and after.
 */
#include "support/counting_provider.h"

#include <atomic>

#include "provider/provider.h"

namespace sealwort::test {

namespace {

std::atomic<long> g_acquired{0};
std::atomic<long> g_released{0};
std::atomic<int> g_failuresLeft{0};
std::atomic<Status> g_failure{kFail};

// Takes one failure from the budget, if any is left. A failed exchange reloads left, so the loop
// checks it again and concurrent callers cannot push the count below zero.
bool TakeFailure(Status &error) {
  int left = g_failuresLeft.load();
  while (left > 0)
    if (g_failuresLeft.compare_exchange_weak(left, left - 1)) {
      error = g_failure.load();
      return true;
    }
  return false;
}

Status Acquire(provider::Context *context) {
  Status injected = kOk;
  if (TakeFailure(injected)) return injected;
  const Status status = provider::Platform().acquire(context);
  // Only successes count, so acquired and released can be compared after a failure.
  if (status == kOk) g_acquired.fetch_add(1);
  return status;
}

void Release(provider::Context context) {
  provider::Platform().release(context);
  g_released.fetch_add(1);
}

Status DeriveKey(provider::Context context, const unsigned char *password, std::size_t length,
                 provider::Key *key) {
  return provider::Platform().deriveKey(context, password, length, key);
}

void DestroyKey(provider::Key key) { provider::Platform().destroyKey(key); }

Status Run(provider::Key key, unsigned char *data, std::size_t length) {
  return provider::Platform().run(key, data, length);
}

// Each pass derives its own key, as a provider's whose keys hold state.
const provider::Provider kCounting{Acquire, Release, DeriveKey, DestroyKey, Run, false};

}  // namespace

void CountProviderCalls() { provider::Use(&kCounting); }
long AcquiredContexts() { return g_acquired.load(); }
long ReleasedContexts() { return g_released.load(); }

void FailAcquisitions(int count, Status error) {
  // The error is stored before the count, so an acquisition that sees the new count also reads the
  // new error.
  g_failure.store(error);
  g_failuresLeft.store(count);
}

}  // namespace sealwort::test
