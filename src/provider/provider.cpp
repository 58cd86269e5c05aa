/*
 * Holds one process-wide provider pointer that Use stores and Current reads; while it is null,
 * Current returns the platform's provider.
 */
#include "provider/provider.h"

#include <atomic>

namespace sealwort::provider {

namespace {

std::atomic<const Provider *> g_current{nullptr};

}  // namespace

const Provider &Current() {
  const Provider *provider = g_current.load(std::memory_order_acquire);
  return provider != nullptr ? *provider : Platform();
}

void Use(const Provider *provider) { g_current.store(provider, std::memory_order_release); }

}  // namespace sealwort::provider
