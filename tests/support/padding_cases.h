// Ciphertexts whose last block decrypts to chosen bytes, for the padding
// checks: made by OpenSSL under the empty key and the build's IV.
#pragma once

#include <algorithm>

#include "sealwort_build_config.h"
#include "support/bytes.h"
#include "support/openssl_reference.h"

namespace sealwort::test {

// The key block OpenSSL is given: the key, then 0x80 up to 32 bytes.
inline Bytes KeyBlock(const Bytes &key) {
  Bytes block(32, 0x80);
  std::copy(key.begin(), key.end(), block.begin());
  return block;
}

// One block of ciphertext that decrypts to `plainBlock` under the empty key.
inline Bytes CiphertextDecryptingTo(const Bytes &plainBlock) {
  const Bytes block = KeyBlock({});
  return OpenSslAes(true, plainBlock, block.data(), config::kAesIv, false);
}

inline Bytes BlockEndingWith(const Bytes &tail) {
  Bytes block(16, 0x41);
  std::copy(tail.begin(), tail.end(), block.end() - static_cast<std::ptrdiff_t>(tail.size()));
  return block;
}

}  // namespace sealwort::test
