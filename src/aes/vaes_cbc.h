// CBC decryption with VAES on AVX2: the AES-NI rounds on 2 blocks per ymm
// register, so that one instruction does the work of two.  The blocks are
// independent; 16 (14 in 32-bit code) go through the rounds together, and
// the rest go to the AES-NI loop.  x86 only: elsewhere the function reports
// no support.
#pragma once

#include <cstddef>

#include "aes/aesni_cbc.h"

namespace sealwort::aes {

// Whether this CPU and its operating system run the loop: VAES and AVX2
// (with the ymm state saved).
bool Vaes256Available();

// As DecryptCbcAesNi: `key` is the decryption key, `chain` the chaining
// block, which is left at the last ciphertext block; `out` may not overlap
// `in`.
void DecryptCbcVaes256(const AesNiKey &key, unsigned char *chain, const unsigned char *in,
                       unsigned char *out, std::size_t length);

}  // namespace sealwort::aes
