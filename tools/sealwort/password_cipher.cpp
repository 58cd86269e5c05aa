#include "password_cipher.h"

#include <new>

#include "common/host_buffer.h"

namespace sealwort::cli {

// Running out of memory in the pass is a failed pass, as the library
// reports it; in the output, the run's, as for the library's results.
template <typename Pass>
bool PasswordCipher::Appending(Pass pass, std::string &output) {
  HostBuffer result;
  try {
    const auto password = [this](std::string &) { return password_.c_str(); };
    if (messageKey_.Ready(engine_, password) != kOk || pass(result) != kOk) return false;
  } catch (const std::bad_alloc &) {
    return false;
  }
  output.append(result.data(), result.size());
  return true;
}

bool PasswordCipher::Encrypt(const char *message, std::string &output) {
  return Appending(
      [&](HostBuffer &result) { return engine_.EncryptString(messageKey_.key(), message, result); },
      output);
}

bool PasswordCipher::Decrypt(const char *ciphertext, std::string &output) {
  return Appending(
      [&](HostBuffer &result) { return engine_.DecryptString(messageKey_.key(), ciphertext, result); },
      output);
}

}  // namespace sealwort::cli
