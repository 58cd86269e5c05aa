// What every exported function does at the C boundary: run its work, and
// turn any exception into the failure result, so that none reaches the host.
#pragma once

namespace sealwort {

// What an exported function does, and whether it converts text between
// the local code page and UTF-8 around the cipher.
enum class Direction { Encrypt, Decrypt };
enum class Text { AsIs, Utf8 };

template <typename Work>
int ContainFailures(Work work) noexcept {
  try {
    return work() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace sealwort
