// The DLL's pthread_once, which the link puts in place of the static
// winpthreads' own for every caller in the DLL (--wrap=pthread_once):
// libgcc's frame registration, which the 32-bit DLL runs at every load,
// and the C++ runtime's one-time set-ups.  Winpthreads' version gives the
// calling thread a thread record (an event, a duplicated thread handle and
// a TLS slot) that no unload frees; after about a thousand loads the
// process ran out of TLS slots and aborted.  This one holds nothing.
#include "common/windows.h"

#include <pthread.h>

namespace {

// pthread_once_t's states: not run (its initial 0), running, done.
constexpr LONG kRunning = 1;
constexpr LONG kDone = 2;

}  // namespace

extern "C" int __wrap_pthread_once(pthread_once_t *flag, void (*routine)()) {
  static_assert(sizeof(pthread_once_t) == sizeof(LONG), "pthread_once_t holds a LONG");
  auto *state = reinterpret_cast<volatile LONG *>(flag);
  for (;;) {
    const LONG seen = InterlockedCompareExchange(state, kRunning, 0);
    if (seen == kDone) return 0;
    if (seen == 0) break;
    SwitchToThread();
  }
  // A routine that throws has not run: the next caller runs it.
  try {
    routine();
  } catch (...) {
    InterlockedExchange(state, 0);
    throw;
  }
  InterlockedExchange(state, kDone);
  return 0;
}
