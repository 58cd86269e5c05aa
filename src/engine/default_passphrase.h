// The default passphrase of the password-less message functions and the
// one-time initialization that makes the engine ready and composes it.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/encrypt_engine.h"

namespace sealwort {

// What the one-time initialization sets up.  Once `m_initialized` is set the
// passphrase never changes again and is only read.
struct CDefaultPassphrase {
  std::mutex m_lock;  // serializes initialization; never held by a cipher call
  std::atomic<bool> m_initialized{false};
  char m_text[40] = {};  // 36 characters, then zeros
};

// Makes `engine` ready and composes the passphrase into `state`, once;
// concurrent first calls acquire one provider context between them, and a
// failed attempt is retried by the next call.  Returns 1 when ready, else 0.
int EnsureInitialized(CEncryptEngine &engine, CDefaultPassphrase &state);

}  // namespace sealwort
