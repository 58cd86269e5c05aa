// The one way secrets are wiped: zeros the optimiser may not drop.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#ifdef _WIN32
#include "common/windows.h"
#else
#include <string.h>
#endif

namespace sealwort {

// Up to this many bytes of a size known where Wipe is inlined (a key
// block, a schedule, a block) are zeroed in place, with no call.
inline constexpr std::size_t kInlineWipe = 512;

inline void Wipe(void *data, std::size_t size) {
#if defined(__GNUC__)
  // Plain stores of 16 bytes, each followed by a barrier that tells the
  // optimiser the zeros are read: it keeps them, and keeps the loop from
  // becoming one string instruction, which starts slowly.
  if (__builtin_constant_p(size) && size <= kInlineWipe) {
    auto *bytes = static_cast<unsigned char *>(data);
#pragma GCC unroll 32
    for (std::size_t i = 0; i < size; i += 16) {
      std::memset(bytes + i, 0, size - i < 16 ? size - i : 16);
      __asm__ __volatile__("" : : "r"(bytes) : "memory");
    }
    return;
  }
#endif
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
