// The one way secrets are wiped: zeros the optimiser may not drop.
#pragma once

#include <cstddef>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <string.h>
#endif

namespace sealwort {

inline void Wipe(void *data, std::size_t size) {
#ifdef _WIN32
  SecureZeroMemory(data, size);
#else
  // glibc's vectorised memset, which the optimiser may not drop.
  explicit_bzero(data, size);
#endif
}

}  // namespace sealwort
