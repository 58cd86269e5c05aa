#include "api/library.h"

#include <string>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "sealwort_build_config.h"

namespace sealwort::api {

message::MessageKeyOnce g_defaultMessageKey;
message::CEncryptEngine g_engine;

Status EnsureInitialized() {
  return g_defaultMessageKey.Ready(g_engine, [](std::string &scratch) {
    scratch = config::DefaultPassphrase();
    return scratch.c_str();
  });
}

#ifndef _WIN32
namespace {

// A child of fork() has only the forking thread: an initialization that
// another thread was running would leave its lock held for ever, and the
// passphrase half written.  So a fork waits for it to end, and both sides
// release the lock afterwards.
void HoldInitialization() { g_defaultMessageKey.making().lock(); }
void ReleaseInitialization() { g_defaultMessageKey.making().unlock(); }

// glibc drops the handlers when the library is unloaded.  Registering fails
// only for want of memory at load; forks then stay as they were without it.
struct ForkHandlers {
  ForkHandlers() {
    pthread_atfork(HoldInitialization, ReleaseInitialization, ReleaseInitialization);
  }
} const g_forkHandlers;

}  // namespace
#endif

}  // namespace sealwort::api
