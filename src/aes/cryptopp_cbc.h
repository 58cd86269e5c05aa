// CBC over whole blocks with Crypto++, where the CPU has no AES-NI (or
// outside x86): its CBC mode for encryption; for decryption its block
// cipher through AdvancedProcessBlocks, in one forward pass, since each
// plaintext block is D(C[i]) ^ C[i-1] and so all blocks can take the
// cipher's parallel path (Crypto++'s CBC mode walks backwards instead, to
// allow decrypting in place).
#pragma once

#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>

#include <cstddef>

#include "aes/block.h"

namespace sealwort::aes {

class CryptoppCbcEncryption {
 public:
  CryptoppCbcEncryption(const unsigned char *key, const unsigned char (&iv)[kBlockSize]);
  // `length` is a multiple of kBlockSize; `out` may be `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length);

 private:
  CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Encryption,
                                                 CryptoPP::CBC_Encryption>
      mode_;
};

// The block cipher alone, for a key expanded once and used by many calls,
// each with its own chaining block.
class CryptoppCbcEncryptionKey {
 public:
  explicit CryptoppCbcEncryptionKey(const unsigned char *key);
  // Encrypts after the chaining block `chain`, which it leaves at the last
  // ciphertext block; `out` may be `in`.
  void Process(unsigned char *chain, unsigned char *out, const unsigned char *in,
               std::size_t length) const;

 private:
  CryptoPP::Rijndael::Encryption cipher_;
};

class CryptoppCbcDecryption {
 public:
  explicit CryptoppCbcDecryption(const unsigned char *key);
  // Decrypts after the chaining block `chain`, which it leaves at the last
  // ciphertext block; `out` may not overlap `in`.
  void Process(unsigned char *chain, unsigned char *out, const unsigned char *in,
               std::size_t length) const;

 private:
  CryptoPP::Rijndael::Decryption cipher_;
};

}  // namespace sealwort::aes
