// AES-256-CBC with PKCS #7 padding over input that arrives in pieces: the
// same bytes as Encrypt and Decrypt over the whole input, in constant
// memory and with no limit on the length.
#pragma once

#include <cryptopp/secblock.h>

#include <cstddef>
#include <optional>

#include "aes/aes_transform.h"
#include "aes/cbc.h"

namespace sealwort::aes {

// Update takes pieces of any size and writes what they complete; `out`
// needs room for the piece's length plus kBlockSize.  Final writes the
// padded last block (kBlockSize bytes) and ends the stream.
class EncryptStream {
 public:
  EncryptStream(const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]);
  EncryptStream(const PreparedKey &key, const unsigned char (&iv)[kBlockSize]);
  ~EncryptStream();
  std::size_t Update(const unsigned char *in, std::size_t length, unsigned char *out);
  std::size_t Final(unsigned char *out);

 private:
  CbcEncryptor mode_;
  unsigned char pending_[kBlockSize];
  std::size_t pendingLength_ = 0;
};

// Holds the last ciphertext block back until Final, which checks its
// padding and writes the last 0 to 15 plaintext bytes; `out` needs room
// as for EncryptStream.  Final's verdict is empty where the ciphertext
// does not decrypt: a length of 0 or not a multiple of 16, or bad padding.
class DecryptStream {
 public:
  DecryptStream(const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]);
  DecryptStream(const PreparedKey &key, const unsigned char (&iv)[kBlockSize]);
  ~DecryptStream();
  std::size_t Update(const unsigned char *in, std::size_t length, unsigned char *out);
  std::optional<std::size_t> Final(unsigned char *out);

 private:
  CbcDecryptor mode_;
  unsigned char pending_[kBlockSize];
  std::size_t pendingLength_ = 0;
};

}  // namespace sealwort::aes
