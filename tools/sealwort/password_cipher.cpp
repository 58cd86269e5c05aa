#include "password_cipher.h"

#include <new>

#include "common/wipe.h"

namespace sealwort::cli {

bool PasswordCipher::Ready() {
  if (ready_.load(std::memory_order_acquire)) return true;
  const std::lock_guard<std::mutex> hold(making_);
  if (ready_.load(std::memory_order_relaxed)) return true;
  if (engine_.Init() != kOk) return false;
  std::string key;
  const WipedOnExit wipe(key);
  if (engine_.MakeMessageKey(password_.c_str(), key) != kOk) return false;
  messageKey_ = SecretText(key.data(), key.size());
  ready_.store(true, std::memory_order_release);
  return true;
}

// Running out of memory is a failed pass, as the library reports it.
bool PasswordCipher::Encrypt(const std::string &message, std::string &result) {
  try {
    return Ready() && engine_.EncryptString(messageKey_.c_str(), message.c_str(), result) == kOk;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool PasswordCipher::Decrypt(const std::string &ciphertext, std::string &result) {
  try {
    return Ready() && engine_.DecryptString(messageKey_.c_str(), ciphertext.c_str(), result) == kOk;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace sealwort::cli
