#include "aes/vaes_cbc.h"

#include <cstdlib>

#include "common/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SEALWORT_VAES256_TARGET __attribute__((target("aes,avx2,vaes")))
#endif

namespace sealwort::aes {

#ifdef SEALWORT_VAES256_TARGET

bool Vaes256Available() {
  const CpuFeatures cpu = ReadCpuFeatures();
  return cpu.aes && cpu.avx2 && cpu.vaes && cpu.ymmState;
}

namespace {

// The ymm loop loads each round key into one register, which every lane's
// instruction of the round takes, and reads the chaining blocks from
// memory with the instruction, so that the other registers hold blocks:
// 64-bit code keeps 8 of 2 blocks in flight, and 32-bit code (ymm0-7) 7.
// With the keys read from memory by each instruction, 32-bit code held 8
// but waited on the loads.  The one array on the stack is aligned by the
// function itself, whatever the caller's stack.
#if defined(__x86_64__)
constexpr std::size_t kYmmLanes = 8;
#else
constexpr std::size_t kYmmLanes = 7;
#endif
constexpr std::size_t kYmmBlocks = 2 * kYmmLanes;

// Round key `r` in both halves of a register, for every lane's instruction
// of the round: the empty asm keeps the compiler from folding the load into
// each instruction, which would read the key once a lane and leave the
// loads, not the AES units, setting the pace.
inline __attribute__((always_inline)) SEALWORT_VAES256_TARGET __m256i RoundKey(const __m128i *keys,
                                                                               int r) {
  __m256i key = _mm256_broadcastsi128_si256(_mm_load_si128(keys + r));
  __asm__ volatile("" : "+x"(key));
  return key;
}

// At least kYmmBlocks blocks.  A function of its own: its frame (aligned,
// and checked by the stack protector) is made only where the ymm loop runs.
__attribute__((noinline)) SEALWORT_VAES256_TARGET void DecryptLong(const AesNiKey &key,
                                                                   unsigned char *chain,
                                                                   const unsigned char *in,
                                                                   unsigned char *out,
                                                                   std::size_t length) {
  const auto *k = reinterpret_cast<const __m128i *>(key.roundKeys);
  const auto *c = reinterpret_cast<const __m128i *>(in);
  auto *p = reinterpret_cast<__m128i *>(out);
  const std::size_t blocks = length / 16;
  std::size_t i = 0;
  // Each group's first lane is chained to the block before the group and
  // its own first block: the chaining block and the first block at first,
  // then two ciphertext blocks in place.
  __m128i start[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i *>(chain)),
                      _mm_loadu_si128(c)};
  const __m128i *before = start;
  for (; i + kYmmBlocks <= blocks; i += kYmmBlocks) {
    __m256i b[kYmmLanes];
    __m256i round = RoundKey(k, 0);
    for (std::size_t l = 0; l < kYmmLanes; ++l)
      b[l] = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + i + 2 * l)),
                              round);
    for (int r = 1; r < 14; ++r) {
      round = RoundKey(k, r);
      for (std::size_t l = 0; l < kYmmLanes; ++l) b[l] = _mm256_aesdec_epi128(b[l], round);
    }
    round = RoundKey(k, 14);
    for (std::size_t l = 0; l < kYmmLanes; ++l) b[l] = _mm256_aesdeclast_epi128(b[l], round);
    for (std::size_t l = 0; l < kYmmLanes; ++l) {
      const __m128i *previous = l == 0 ? before : c + i + 2 * l - 1;
      _mm256_storeu_si256(
          reinterpret_cast<__m256i *>(p + i + 2 * l),
          _mm256_xor_si256(b[l], _mm256_loadu_si256(reinterpret_cast<const __m256i *>(previous))));
    }
    before = c + i + kYmmBlocks - 1;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(chain), _mm_loadu_si128(before));
  DecryptCbcAesNi(key, chain, in + 16 * i, out + 16 * i, length - 16 * i);
}

}  // namespace

// Fewer blocks than one pass of the ymm loop go to AES-NI's loop alone: a
// jump, before any frame is made.
SEALWORT_VAES256_TARGET void DecryptCbcVaes256(const AesNiKey &key, unsigned char *chain,
                                               const unsigned char *in, unsigned char *out,
                                               std::size_t length) {
  if (length / 16 < kYmmBlocks) return DecryptCbcAesNi(key, chain, in, out, length);
  DecryptLong(key, chain, in, out, length);
}

#else

// No VAES outside x86, and no caller reaches the loops there.
bool Vaes256Available() { return false; }
void DecryptCbcVaes256(const AesNiKey &, unsigned char *, const unsigned char *, unsigned char *,
                       std::size_t) {
  std::abort();
}

#endif

}  // namespace sealwort::aes
