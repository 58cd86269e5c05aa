/*
 * The first successful call readies the engine and composes 36 characters under the lock; its
 * release store publishes both to later callers, whose acquire load then skips the lock.
 */
#include "engine/default_passphrase.h"

#include "sealwort_build_config.h"

namespace sealwort {

int EnsureInitialized(CEncryptEngine &engine, CDefaultPassphrase &state) {
  if (state.m_initialized.load(std::memory_order_acquire)) return 1;
  std::lock_guard<std::mutex> hold(state.m_lock);
  if (state.m_initialized.load(std::memory_order_relaxed)) return 1;
  if (engine.Init() != kOk) return 0;
  for (int i = 0; i < 36; ++i)
    state.m_text[i] = config::kPassphraseAlphabet[config::kPassphraseIndices[i]];
  state.m_initialized.store(true, std::memory_order_release);
  return 1;
}

}  // namespace sealwort
