// The one way secrets are wiped: zeros the optimiser may not drop.
#pragma once

#include <cstddef>
#include <string>

#ifdef _WIN32
#include "common/windows.h"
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

// Wipes a string's text when it goes out of scope, on every path.
class WipedOnExit {
 public:
  explicit WipedOnExit(std::string &text) : text_(text) {}
  WipedOnExit(const WipedOnExit &) = delete;
  WipedOnExit &operator=(const WipedOnExit &) = delete;
  ~WipedOnExit() { Wipe(text_.data(), text_.size()); }

 private:
  std::string &text_;
};

}  // namespace sealwort
