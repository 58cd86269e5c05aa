// CBC with AES-NI.  Encryption: one block depends on the one before, so its
// speed is the latency of the rounds; this loop keeps the chaining value
// in a register, where Crypto++'s reloads it from memory each block.
// Decryption: blocks are independent, so eight (seven in a 32-bit build,
// for want of registers) go through the rounds together, forwards.
#pragma once

#include <cstddef>

namespace sealwort::aes {

// Whether this CPU runs the loops (AES-NI and SSSE3, as Crypto++ says);
// where it does not (or outside x86), the CBC paths go on to Crypto++
// (cbc_paths.h), and the loops abort if reached.
bool AesNiAvailable();

// AES-256's 15 round keys, expanded with AES-NI's aesenclast.
struct AesNiKey {
  alignas(16) unsigned char roundKeys[15 * 16];
};

void ExpandAesNiKey(const unsigned char *key, AesNiKey &expanded);

// The decryption round keys (the equivalent inverse cipher's: the last
// encryption round key first, then InvMixColumns of keys 13 to 1, then
// key 0).
void ExpandAesNiDecryptionKey(const unsigned char *key, AesNiKey &decryption);

// Encrypts `length` bytes of whole blocks after the chaining block `chain`,
// which it leaves at the last ciphertext block.
void EncryptCbcAesNi(const AesNiKey &key, unsigned char *chain, const unsigned char *in,
                     unsigned char *out, std::size_t length);

// Decrypts `length` bytes of whole blocks after the chaining block `chain`,
// several blocks at a time (they do not depend on each other), and leaves
// `chain` at the last ciphertext block.  `out` may not overlap `in`.
void DecryptCbcAesNi(const AesNiKey &key, unsigned char *chain, const unsigned char *in,
                     unsigned char *out, std::size_t length);

}  // namespace sealwort::aes
