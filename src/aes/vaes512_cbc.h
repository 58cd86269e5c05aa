// CBC decryption with VAES on AVX-512: the AES-NI rounds on 4 blocks per
// zmm register, 12 registers (48 blocks) in flight with the 15 round keys
// held in registers; the rest, under one stride, in one masked pass whose
// loads and stores touch no byte outside the data.  64-bit x86 only:
// elsewhere the function reports no support.
#pragma once

#include <cstddef>

#include "aes/aesni_cbc.h"

namespace sealwort::aes {

// Whether this CPU and its operating system run the loop: AES-NI,
// AVX-512F and VAES, with the ymm, opmask and zmm state saved.
bool Vaes512Available();

// As DecryptCbcAesNi: `key` is the decryption key, `chain` the chaining
// block, which is left at the last ciphertext block; `out` may not overlap
// `in`.
void DecryptCbcVaes512(const AesNiKey &key, unsigned char *chain, const unsigned char *in,
                       unsigned char *out, std::size_t length);

}  // namespace sealwort::aes
