// AES-256-CBC with PKCS #7 padding over whole buffers, on Crypto++.
#pragma once

#include <cryptopp/secblock.h>

#include <cstddef>
#include <cstdint>

#include "aes/block.h"
#include "common/host_buffer.h"

namespace sealwort::aes {

// The 32-byte key block: the caller's 0 to 32 key bytes, then 0x80 fill.
// SecByteBlock wipes it when it is released.
CryptoPP::SecByteBlock MakeKeyBlock(const unsigned char *key, std::size_t keyLength);

// Both return a buffer for the host; a decryption's bytes past its size
// are zero.  Both throw on failure: CryptoPP::InvalidCiphertext for a ciphertext length
// of 0 or not a multiple of 16 and for bad padding, std::length_error for a
// plaintext longer than kMaxPlaintext, std::bad_alloc when memory runs out.
HostBuffer Encrypt(const unsigned char *data, std::size_t length,
                   const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]);
// Encrypts a buffer's bytes in its own area, grown by the padding: a
// conversion's result needs no second buffer of its size.
HostBuffer Encrypt(HostBuffer plain, const CryptoPP::SecByteBlock &keyBlock,
                   const unsigned char (&iv)[kBlockSize]);
HostBuffer Decrypt(const unsigned char *data, std::size_t length,
                   const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]);

}  // namespace sealwort::aes
