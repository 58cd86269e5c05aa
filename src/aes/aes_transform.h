// AES-256-CBC with PKCS #7 padding over whole buffers, on Crypto++.
#pragma once

#include <cryptopp/secblock.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "aes/block.h"
#include "common/host_buffer.h"

namespace sealwort::aes {

// The 32-byte key block: the caller's 0 to 32 key bytes, then 0x80 fill.
// SecByteBlock wipes it when it is released.
CryptoPP::SecByteBlock MakeKeyBlock(const unsigned char *key, std::size_t keyLength);

// The ciphertext, as a buffer for the host, of at most kMaxPlaintext bytes
// (the caller checks the length); only memory can fail (std::bad_alloc).
HostBuffer Encrypt(const unsigned char *data, std::size_t length,
                   const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]);
// Encrypts a buffer's bytes in its own area, grown by the padding: a
// conversion's result needs no second buffer of its size.
HostBuffer Encrypt(HostBuffer plain, const CryptoPP::SecByteBlock &keyBlock,
                   const unsigned char (&iv)[kBlockSize]);
// The plaintext, as a buffer for the host whose bytes past its size are
// zero; empty where the ciphertext does not decrypt (a length of 0 or not
// a multiple of 16, or bad padding).  Only memory throws.
std::optional<HostBuffer> Decrypt(const unsigned char *data, std::size_t length,
                                  const CryptoPP::SecByteBlock &keyBlock,
                                  const unsigned char (&iv)[kBlockSize]);

}  // namespace sealwort::aes
