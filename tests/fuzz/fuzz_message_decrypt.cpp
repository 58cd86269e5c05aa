// Message decryption of arbitrary text under arbitrary passwords.
// Input: one byte n, then n bytes of password, then the ciphertext text.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "sealwort.h"

namespace {

std::string NoZeros(const std::uint8_t *data, std::size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  return text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t passwordLength = data[0] < size - 1 ? data[0] : size - 1;
  const std::string password = NoZeros(data + 1, passwordLength);
  const std::string text = NoZeros(data + 1 + passwordLength, size - 1 - passwordLength);

  char sentinel = 0;
  char *out = &sentinel;
  const int status = Sealwort_DecryptMessageWithPassword(password.c_str(), text.c_str(), &out);
  FUZZ_CHECK(status == 0 || status == 1);
  if (status == 0) {
    FUZZ_CHECK(out == &sentinel);
    FUZZ_CHECK(password.empty() || text.empty());
    return 0;
  }
  const std::string message(out);
  Sealwort_FreeBuffer(out);
  // Four characters decode to at most three bytes.
  FUZZ_CHECK(message.size() <= text.size() * 3 / 4);

  // Whatever came out encrypts and decrypts back to itself.
  if (!message.empty()) {
    char *cipher = nullptr;
    FUZZ_CHECK(Sealwort_EncryptMessageWithPassword(password.c_str(), message.c_str(), &cipher) ==
               1);
    char *back = nullptr;
    FUZZ_CHECK(Sealwort_DecryptMessageWithPassword(password.c_str(), cipher, &back) == 1);
    FUZZ_CHECK(message == back);
    Sealwort_FreeBuffer(cipher);
    Sealwort_FreeBuffer(back);
  }
  return 0;
}
