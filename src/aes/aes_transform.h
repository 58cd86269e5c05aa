// AES-256-CBC with PKCS #7 padding over whole buffers, on Crypto++.
#pragma once

#include <cryptopp/secblock.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "aes/block.h"
#include "aes/prepared_key.h"
#include "common/host_buffer.h"
#include "common/wipe.h"

namespace sealwort::aes {

// Writes the 32-byte key block: the caller's 0 to 32 key bytes, then 0x80
// fill.
void FillKeyBlock(unsigned char *block, const unsigned char *key, std::size_t keyLength);

// The key block in a heap block that SecByteBlock wipes when it is released.
CryptoPP::SecByteBlock MakeKeyBlock(const unsigned char *key, std::size_t keyLength);

// The key block where it is declared (one call's stack), wiped when it
// goes out of scope: no allocation for a single call.  A key of
// kKeyBlockSize bytes is its own key block, read where the caller keeps
// it: no copy to make and wipe.
class KeyBlock {
 public:
  KeyBlock(const unsigned char *key, std::size_t keyLength)
      : data_(keyLength == kKeyBlockSize ? key : bytes_) {
    if (data_ == bytes_) FillKeyBlock(bytes_, key, keyLength);
  }
  ~KeyBlock() {
    if (data_ == bytes_) Wipe(bytes_, sizeof bytes_);
  }
  KeyBlock(const KeyBlock &) = delete;
  KeyBlock &operator=(const KeyBlock &) = delete;
  const unsigned char *data() const { return data_; }

 private:
  const unsigned char *data_;
  alignas(16) unsigned char bytes_[kKeyBlockSize];
};

// `keyBlock` is kKeyBlockSize bytes (a KeyBlock's or a SecByteBlock's).
// The ciphertext, as a buffer for the host, of at most kMaxPlaintext bytes
// (the caller checks the length); only memory can fail (std::bad_alloc).
HostBuffer Encrypt(const unsigned char *data, std::size_t length, const unsigned char *keyBlock,
                   const unsigned char (&iv)[kBlockSize]);
// Encrypts a buffer's bytes in its own area, grown by the padding: a
// conversion's result needs no second buffer of its size.
HostBuffer Encrypt(HostBuffer plain, const unsigned char *keyBlock,
                   const unsigned char (&iv)[kBlockSize]);
// The plaintext, as a buffer for the host whose bytes past its size are
// zero; empty where the ciphertext does not decrypt (a length of 0 or not
// a multiple of 16, or bad padding).  Only memory throws.
std::optional<HostBuffer> Decrypt(const unsigned char *data, std::size_t length,
                                  const unsigned char *keyBlock,
                                  const unsigned char (&iv)[kBlockSize]);

// The same bytes and verdicts under a prepared key, with no key expansion.
HostBuffer Encrypt(const unsigned char *data, std::size_t length, const PreparedKey &key,
                   const unsigned char (&iv)[kBlockSize]);
std::optional<HostBuffer> Decrypt(const unsigned char *data, std::size_t length,
                                  const PreparedKey &key, const unsigned char (&iv)[kBlockSize]);

}  // namespace sealwort::aes
