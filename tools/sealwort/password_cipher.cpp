#include "password_cipher.h"

#include <new>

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

// Running out of memory is a failed pass, as the library reports it.
bool PasswordCipher::Encrypt(const char *message, std::string &result) {
  try {
    return Ready() && engine_.EncryptString(messageKey_, message, result) == kOk;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool PasswordCipher::Decrypt(const char *ciphertext, std::string &result) {
  try {
    return Ready() && engine_.DecryptString(messageKey_, ciphertext, result) == kOk;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace sealwort::cli
