// Message passes under one password for a whole run, through the library's
// own message engine (linked into the command): its message key is made
// once (MessageKeyOnce, as the library makes its default one) and its
// cipher key derived once, where each call of
// Sealwort_*WithPassword makes both anew, the larger part of a short
// message's cost.  The bytes are the library's.
// Any number of threads may share one.
#pragma once

#include <string>

#include "message/encrypt_engine.h"
#include "message/message_key_once.h"
#include "secret_text.h"

namespace sealwort::cli {

class PasswordCipher {
 public:
  explicit PasswordCipher(const SecretText &password) : password_(password) {}
  PasswordCipher(const PasswordCipher &) = delete;
  PasswordCipher &operator=(const PasswordCipher &) = delete;

  // As Sealwort_EncryptMessageWithPassword and Sealwort_DecryptMessageWithPassword,
  // the result appended to `output`; false where they return 0 (memory ran
  // out, or a message past the limit).
  bool Encrypt(const char *message, std::string &output);
  bool Decrypt(const char *ciphertext, std::string &output);

 private:
  template <typename Pass>
  bool Appending(Pass pass, std::string &output);

  const SecretText &password_;
  message::CEncryptEngine engine_;
  // Made at the first pass; then every pass on every thread reads it.
  message::MessageKeyOnce messageKey_;
};

}  // namespace sealwort::cli
