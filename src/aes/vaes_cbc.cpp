#include "aes/vaes_cbc.h"

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SEALWORT_VAES256_TARGET __attribute__((target("aes,avx2,vaes")))
#endif

namespace sealwort::aes {

#ifdef SEALWORT_VAES256_TARGET

namespace {

// The ymm loop reads the round keys from memory with the instruction, so
// its registers hold blocks: 64-bit code has 16, and keeps 8 of 2 blocks in
// flight; 32-bit code has 8 (ymm0-7), and keeps 6, with one for the
// chaining block and one to spare.  The keys' array is aligned by the
// function itself, whatever the caller's stack.
#if defined(__x86_64__)
constexpr std::size_t kYmmLanes = 8;
#else
constexpr std::size_t kYmmLanes = 6;
#endif
constexpr std::size_t kYmmBlocks = 2 * kYmmLanes;

}  // namespace

// CPUID's own bits, which every compiler reads alike: AES-NI and OSXSAVE
// (leaf 1), AVX2 and VAES (leaf 7), and the ymm state saved by the system
// (XCR0 bits 1 and 2).
bool Vaes256Available() {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool aes = (c & (1u << 25)) != 0, osxsave = (c & (1u << 27)) != 0;
  if (!aes || !osxsave) return false;
  unsigned int xcr0 = 0, high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
  if ((xcr0 & 0x6) != 0x6) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 5)) != 0 && (c & (1u << 9)) != 0;
}

SEALWORT_VAES256_TARGET void DecryptCbcVaes256(const AesNiKey &key, unsigned char *chain,
                                               const unsigned char *in, unsigned char *out,
                                               std::size_t length) {
  const auto *k = reinterpret_cast<const __m128i *>(key.roundKeys);
  alignas(32) __m256i keys[15];
  for (int r = 0; r < 15; ++r) keys[r] = _mm256_broadcastsi128_si256(_mm_load_si128(k + r));
  const auto *c = reinterpret_cast<const __m128i *>(in);
  auto *p = reinterpret_cast<__m128i *>(out);
  __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chain));
  const std::size_t blocks = length / 16;
  std::size_t i = 0;
  for (; i + kYmmBlocks <= blocks; i += kYmmBlocks) {
    __m256i b[kYmmLanes];
    for (std::size_t l = 0; l < kYmmLanes; ++l)
      b[l] = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + i + 2 * l)),
                              keys[0]);
    for (int r = 1; r < 14; ++r)
      for (std::size_t l = 0; l < kYmmLanes; ++l) b[l] = _mm256_aesdec_epi128(b[l], keys[r]);
    for (std::size_t l = 0; l < kYmmLanes; ++l) b[l] = _mm256_aesdeclast_epi128(b[l], keys[14]);
    const __m256i first = _mm256_permute2x128_si256(
        _mm256_broadcastsi128_si256(previous),
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + i)), 0x21);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + i), _mm256_xor_si256(b[0], first));
    for (std::size_t l = 1; l < kYmmLanes; ++l)
      _mm256_storeu_si256(
          reinterpret_cast<__m256i *>(p + i + 2 * l),
          _mm256_xor_si256(
              b[l], _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + i + 2 * l - 1))));
    previous = _mm_loadu_si128(c + i + kYmmBlocks - 1);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(chain), previous);
  DecryptCbcAesNi(key, chain, in + 16 * i, out + 16 * i, length - 16 * i);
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
