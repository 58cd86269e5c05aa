#include "api/library.h"

#include <mutex>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "common/wipe.h"
#include "sealwort_build_config.h"

namespace sealwort {

DefaultMessageKey g_defaultMessageKey;
CEncryptEngine g_engine;

bool EnsureInitialized(CEncryptEngine &engine, DefaultMessageKey &state) {
  if (state.initialized.load(std::memory_order_acquire)) return true;
  std::lock_guard<Lock> hold(state.lock);
  if (state.initialized.load(std::memory_order_relaxed)) return true;
  if (engine.Init() != kOk) return false;
  // Only its message key is kept.
  std::string text = config::DefaultPassphrase();
  const WipedOnExit wipe(text);
  if (engine.PrepareKey(text.c_str(), state.messageKey) != kOk) return false;
  state.initialized.store(true, std::memory_order_release);
  return true;
}

#ifndef _WIN32
namespace {

// A child of fork() has only the forking thread: an initialization that
// another thread was running would leave its lock held for ever, and the
// passphrase half written.  So a fork waits for it to end, and both sides
// release the lock afterwards.
void HoldInitialization() { g_defaultMessageKey.lock.lock(); }
void ReleaseInitialization() { g_defaultMessageKey.lock.unlock(); }

// glibc drops the handlers when the library is unloaded.  Registering fails
// only for want of memory at load; forks then stay as they were without it.
struct ForkHandlers {
  ForkHandlers() {
    pthread_atfork(HoldInitialization, ReleaseInitialization, ReleaseInitialization);
  }
} const g_forkHandlers;

}  // namespace
#endif

}  // namespace sealwort
