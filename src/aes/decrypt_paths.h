// The CBC decryption loops over an expanded AES-NI key, fastest first, and
// the one every decryption runs: the first this CPU has, chosen at the
// first use.  The portable path (Crypto++, where the CPU lacks AES-NI) is
// chosen apart, by the caller (cbc.h).
#pragma once

#include <cstddef>

#include "aes/aesni_cbc.h"

namespace sealwort::aes {

using CbcDecryptLoop = void (*)(const AesNiKey &key, unsigned char *chain, const unsigned char *in,
                                unsigned char *out, std::size_t length);

struct CbcDecryptPath {
  const char *name;
  bool (*available)();
  CbcDecryptLoop run;
};

// VAES-256 (64-bit x86 only), then AES-NI.
extern const CbcDecryptPath kCbcDecryptPaths[];
extern const std::size_t kCbcDecryptPathCount;

// The loop decryptions run: the first available path's, or the one set.
CbcDecryptLoop CurrentCbcDecrypt();

// Makes every decryption from now on run `path` (which must be available),
// or, for nullptr, the CPU's choice again.  For tests: not thread-safe
// against decryptions in flight, and not exported.
void UseCbcDecryptPath(const CbcDecryptPath *path);

}  // namespace sealwort::aes
