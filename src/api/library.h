// What the library holds from load to unload: the message engine and the
// default passphrase's message key, for the password-less message
// functions.  Loading constructs them and acquires nothing; the first
// message call initializes them, once; unloading destroys the engine,
// which releases its provider context if it has one.
#pragma once

#include <atomic>
#include <string>

#include "common/lock.h"
#include "message/encrypt_engine.h"

namespace sealwort {

// What the one-time initialization sets up: the message key of the default
// passphrase (config::DefaultPassphrase()).  Once `initialized` is set it
// never changes again and is only read; the passphrase itself is not kept.
// Every password-less call on every thread reads the key, so it is held
// here, in cache lines of its own, where no write by the host or the heap
// beside it can take them from the threads' caches.
struct alignas(64) DefaultMessageKey {
  Lock lock;  // serializes initialization; never held by a cipher call
  std::atomic<bool> initialized{false};
  // The passphrase's message key: a constant, so made ready once here
  // rather than by every password-less call.  Empty until then.
  PreparedKey messageKey;
};

extern CEncryptEngine g_engine;
extern DefaultMessageKey g_defaultMessageKey;

// Makes `engine` ready and makes the default passphrase's message key into
// `state`, once: concurrent first calls acquire one provider context
// between them, and a failed attempt is retried by the next call.  Returns
// true when ready.
bool EnsureInitialized(CEncryptEngine &engine, DefaultMessageKey &state);

}  // namespace sealwort
