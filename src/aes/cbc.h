// CBC over whole blocks, carrying the chaining block from one call to the
// next, for the one-shot and the streaming transforms: the library's
// AES-NI loops where the CPU has AES-NI (aesni_cbc.h; decryption through the
// widest loop it runs, decrypt_paths.h), else Crypto++
// (cryptopp_cbc.h).
#pragma once

#include <cryptopp/secblock.h>

#include <cstddef>
#include <optional>

#include "aes/aesni_cbc.h"
#include "aes/block.h"
#include "aes/cryptopp_cbc.h"

namespace sealwort::aes {

class CbcEncryptor {
 public:
  CbcEncryptor(const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]);
  ~CbcEncryptor();
  CbcEncryptor(const CbcEncryptor &) = delete;
  CbcEncryptor &operator=(const CbcEncryptor &) = delete;

  // `length` is a multiple of kBlockSize; `out` may be `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length);

 private:
  std::optional<CryptoppCbcEncryption> portable_;
  AesNiKey key_;
  unsigned char chain_[kBlockSize];
};

class CbcDecryptor {
 public:
  CbcDecryptor(const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]);
  ~CbcDecryptor();
  CbcDecryptor(const CbcDecryptor &) = delete;
  CbcDecryptor &operator=(const CbcDecryptor &) = delete;

  // `length` is a multiple of kBlockSize; `out` may not overlap `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length);

 private:
  std::optional<CryptoppCbcDecryption> portable_;
  AesNiKey key_;
  unsigned char chain_[kBlockSize];
};

}  // namespace sealwort::aes
