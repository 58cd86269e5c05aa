// AES decryption of arbitrary bytes under arbitrary keys.
// Input: one byte k (taken modulo 34: 33 is an invalid length), then the
// key bytes, then the ciphertext.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "sealwort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t wanted = data[0] % 34;
  const std::size_t keyLength = wanted < size - 1 ? wanted : size - 1;
  const std::uint8_t *key = data + 1;
  const std::uint8_t *cipher = data + 1 + keyLength;
  const std::size_t cipherLength = size - 1 - keyLength;
  const auto nKey = static_cast<std::int32_t>(wanted == 33 ? 33 : keyLength);

  for (auto decrypt : {Sealwort_AES_Decrypt, Sealwort_AES_DecryptWithUTF8}) {
    unsigned char sentinel = 0;
    unsigned char *out = &sentinel;
    std::int32_t outLength = -5;
    const int status =
        decrypt(cipher, static_cast<std::int32_t>(cipherLength), key, nKey, &out, &outLength);
    FUZZ_CHECK(status == 0 || status == 1);
    if (status == 0) {
      FUZZ_CHECK(out == &sentinel && outLength == -5);
      continue;
    }
    FUZZ_CHECK(nKey <= 32 && cipherLength > 0 && cipherLength % 16 == 0);
    if (decrypt == Sealwort_AES_Decrypt) {
      FUZZ_CHECK(outLength >= 0 && static_cast<std::size_t>(outLength) + 1 <= cipherLength &&
                 static_cast<std::size_t>(outLength) + 16 >= cipherLength);
      // CBC under a fixed IV is deterministic: encrypting the plaintext
      // again gives back exactly the ciphertext.
      unsigned char *again = nullptr;
      std::int32_t againLength = 0;
      FUZZ_CHECK(Sealwort_AES_Encrypt(out, outLength, key, nKey, &again, &againLength) == 1);
      FUZZ_CHECK(static_cast<std::size_t>(againLength) == cipherLength);
      FUZZ_CHECK(std::memcmp(again, cipher, cipherLength) == 0);
      Sealwort_FreeBuffer(again);
    }
    Sealwort_FreeBuffer(out);
  }
  return 0;
}
