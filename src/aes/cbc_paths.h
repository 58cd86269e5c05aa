// The ways this library runs CBC, fastest first, and the one every
// encryptor and decryptor (cbc.h) runs: the first this CPU has, chosen once
// at the first use, as the message engine's provider is.  VAES-512 (64-bit
// x86) and VAES-256 (x86): AES-NI encryption, VAES decryption on zmm or ymm
// registers; AES-NI; then Crypto++'s portable code, which runs anywhere.
// The build option SEALWORT_VAES512=OFF leaves VAES-512 out of the table
// (the library reads no environment, so a build setting is its one switch).
#pragma once

#include <atomic>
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

// One direction from a key expanded once (a PreparedKey's): `prepare`
// expands the key block into a schedule (kCbcScheduleSize bytes, 16-byte
// aligned), `forget` wipes it; `start` makes a state that reads the
// schedule, which outlives it, and `run` and `stop` are as above.
struct CbcPreparedDirection {
  void (*prepare)(void *schedule, const unsigned char *keyBlock);
  void (*forget)(void *schedule);
  void (*start)(void *state, const void *schedule, const unsigned char (&iv)[kBlockSize]);
  void (*run)(void *state, unsigned char *out, const unsigned char *in, std::size_t length);
  void (*stop)(void *state);
};

// What a path needs of the CPU and the operating system, as bits.
enum CpuFeature : unsigned {
  kCpuAesNi = 1u << 0,
  kCpuVaesYmm = 1u << 1,  // VAES and AVX2, the ymm state saved
  kCpuVaesZmm = 1u << 2,  // VAES and AVX-512F, the zmm and opmask state saved
};

// The features of this CPU (asked afresh at each call).
unsigned DetectCpuFeatures();

struct CbcPath {
  const char *name;
  unsigned needs;  // CpuFeature bits
  CbcDirection encryption;
  CbcDirection decryption;
  CbcPreparedDirection preparedEncryption;
  CbcPreparedDirection preparedDecryption;
};

// Room for the state of any path's direction.
inline constexpr std::size_t kCbcStateSize = 1024;
// Room for any path's expanded key of one direction.
inline constexpr std::size_t kCbcScheduleSize = 512;

extern const CbcPath kCbcPaths[];
extern const std::size_t kCbcPathCount;

// Whether this CPU runs `path`.
bool CbcPathAvailable(const CbcPath &path);

// The first path of the table that `features` run.
const CbcPath &ChooseCbcPath(unsigned features);

// Set by the first encryptor or decryptor (threads that race to it choose
// the same), or by a test.  An atomic, not a function-local static: the
// DLL takes no lock of the C++ runtime's for it.
extern std::atomic<const CbcPath *> g_currentCbcPath;

// The first use's choice, ChooseCbcPath of this CPU's features, stored.
const CbcPath &ChooseCurrentCbcPath();

// The path encryptors and decryptors made from now on run: at the first
// use, ChooseCbcPath of this CPU's features.  Inline: a load and a test
// on every short call.
inline const CbcPath &CurrentCbcPath() {
  const CbcPath *path = g_currentCbcPath.load(std::memory_order_relaxed);
  return path != nullptr ? *path : ChooseCurrentCbcPath();
}

// Makes them run `path` (which must be available), or, for nullptr, the
// CPU's choice again.  For tests: not exported.
void UseCbcPath(const CbcPath *path);

}  // namespace sealwort::aes
