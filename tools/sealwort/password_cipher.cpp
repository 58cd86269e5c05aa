#include "password_cipher.h"

#include <new>

#include "common/host_buffer.h"

namespace sealwort::cli {

bool PasswordCipher::Ready() {
  if (ready_.load(std::memory_order_acquire)) return true;
  const std::lock_guard<std::mutex> hold(making_);
  if (ready_.load(std::memory_order_relaxed)) return true;
  if (engine_.Init() != kOk) return false;
  if (engine_.PrepareKey(password_.c_str(), messageKey_) != kOk) return false;
  ready_.store(true, std::memory_order_release);
  return true;
}

// Running out of memory in the pass is a failed pass, as the library
// reports it; in the output, the run's, as for the library's results.
template <typename Pass>
bool PasswordCipher::Appending(Pass pass, std::string &output) {
  HostBuffer result;
  try {
    if (!Ready() || pass(result) != kOk) return false;
  } catch (const std::bad_alloc &) {
    return false;
  }
  output.append(result.data(), result.size());
  return true;
}

bool PasswordCipher::Encrypt(const char *message, std::string &output) {
  return Appending(
      [&](HostBuffer &result) { return engine_.EncryptString(messageKey_, message, result); },
      output);
}

bool PasswordCipher::Decrypt(const char *ciphertext, std::string &output) {
  return Appending(
      [&](HostBuffer &result) { return engine_.DecryptString(messageKey_, ciphertext, result); },
      output);
}

}  // namespace sealwort::cli
