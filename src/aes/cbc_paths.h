// The ways this library runs CBC, fastest first, and the one every
// encryptor and decryptor (cbc.h) runs: the first this CPU has, chosen once
// at the first use, as the message engine's provider is.  VAES-256 (64-bit
// x86: AES-NI encryption, VAES decryption), AES-NI, then Crypto++'s
// portable code, which runs anywhere.
#pragma once

#include <cstddef>

#include "aes/block.h"

namespace sealwort::aes {

// One direction of a path.  Its state lives in a buffer of the caller's
// (kCbcStateSize bytes, 16-byte aligned): `start` makes it from the key
// block and the IV, `run` goes on over whole blocks, carrying the chaining
// block from one call to the next (encryption: `out` may be `in`;
// decryption: `out` may not overlap `in`), and `stop` wipes it.
struct CbcDirection {
  void (*start)(void *state, const unsigned char *keyBlock, const unsigned char (&iv)[kBlockSize]);
  void (*run)(void *state, unsigned char *out, const unsigned char *in, std::size_t length);
  void (*stop)(void *state);
};

struct CbcPath {
  const char *name;
  bool (*available)();
  CbcDirection encryption;
  CbcDirection decryption;
};

// Room for the state of any path's direction.
inline constexpr std::size_t kCbcStateSize = 1024;

extern const CbcPath kCbcPaths[];
extern const std::size_t kCbcPathCount;

// The path encryptors and decryptors made from now on run.
const CbcPath &CurrentCbcPath();

// Makes them run `path` (which must be available), or, for nullptr, the
// CPU's choice again.  For tests: not exported.
void UseCbcPath(const CbcPath *path);

}  // namespace sealwort::aes
