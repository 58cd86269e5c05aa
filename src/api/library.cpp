#include "api/library.h"

#include <cstring>

#include "sealwort_build_config.h"

namespace sealwort {

CDefaultPassphrase g_defaultPassphrase;
CEncryptEngine g_engine;

bool EnsureInitialized(CEncryptEngine &engine, CDefaultPassphrase &state) {
  if (state.m_initialized.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> hold(state.m_lock);
  if (state.m_initialized.load(std::memory_order_relaxed)) return true;
  if (engine.Init() != kOk) return false;
  const std::string text = config::DefaultPassphrase();
  std::string key;
  if (engine.MakeMessageKey(text.c_str(), key) != kOk) return false;
  std::memcpy(state.m_text, text.data(), text.size());
  state.m_messageKey = std::move(key);
  state.m_initialized.store(true, std::memory_order_release);
  return true;
}

}  // namespace sealwort
