// What the one-shot and the streaming AES transforms share: CBC encryption
// and decryption over whole blocks and the PKCS #7 padding rules.
#pragma once

#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/secblock.h>

#include <cstddef>
#include <optional>

#include "aes/aesni_cbc.h"

namespace sealwort::aes {

// CBC encryption over whole blocks, carrying the chaining block from one
// call to the next: the library's AES-NI loop where the CPU has AES-NI,
// else Crypto++'s CBC mode.
class CbcEncryptor {
 public:
  CbcEncryptor(const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[16]);
  ~CbcEncryptor();
  CbcEncryptor(const CbcEncryptor &) = delete;
  CbcEncryptor &operator=(const CbcEncryptor &) = delete;

  // `length` is a multiple of 16; `out` may be `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length);

 private:
  using Portable = CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Encryption,
                                                                  CryptoPP::CBC_Encryption>;
  std::optional<Portable> portable_;
  AesNiKey key_;
  unsigned char chain_[16];
};

// CBC decryption over whole blocks, carrying the chaining block from one
// call to the next, in one forward pass: each plaintext block is
// D(C[i]) ^ C[i-1], so all blocks go through the cipher's parallel path
// (Crypto++'s CBC mode walks backwards instead, to allow decrypting in
// place): the library's AES-NI loop where the CPU has AES-NI, else
// Crypto++'s block cipher.
class CbcDecryptor {
 public:
  CbcDecryptor(const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[16]);
  ~CbcDecryptor();
  CbcDecryptor(const CbcDecryptor &) = delete;
  CbcDecryptor &operator=(const CbcDecryptor &) = delete;

  // `length` is a multiple of 16; `out` may not overlap `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length);

 private:
  std::optional<CryptoPP::Rijndael::Decryption> portable_;
  AesNiKey key_;
  unsigned char chain_[16];
};

// Completes a last block holding `rest` (0 to 15) plaintext bytes with
// 16 - rest bytes of that value.
void FillPadding(unsigned char *block, std::size_t rest);

// The pad count of a decrypted last block, or 0 when its padding is not
// valid PKCS #7.  Takes the same time whatever the block holds.
std::size_t PaddingLength(const unsigned char *block);

// Throws CryptoPP::InvalidCiphertext.
[[noreturn]] void Refuse(const char *why);

}  // namespace sealwort::aes
