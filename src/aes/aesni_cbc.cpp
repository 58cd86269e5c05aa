#include "aes/aesni_cbc.h"

#include <cryptopp/cpu.h>

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#include <wmmintrin.h>
#define SEALWORT_AESNI_TARGET __attribute__((target("aes,ssse3")))
#endif

namespace sealwort::aes {

#ifdef SEALWORT_AESNI_TARGET

namespace {

// Each word joined with the words before it, in two shifts and joins.
SEALWORT_AESNI_TARGET __m128i Spread(__m128i key) {
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, _mm_slli_si128(key, 8));
}

// The next round key is the one two before, spread, joined with the
// substituted last word of the one before (rotated, and with the round
// constant, for an even key).  aesenclast makes both at once: the last
// word put in every column (so that ShiftRows moves nothing), substituted,
// and joined with the spread key as its round key.  Each key then waits
// on the one before through pshufb and aesenclast alone, where
// aeskeygenassist, pshufd and pxor take a cycle more.
template <int Rcon>
SEALWORT_AESNI_TARGET __m128i EvenKey(__m128i twoBefore, __m128i before) {
  const __m128i rotated = _mm_shuffle_epi8(before, _mm_set1_epi32(0x0c0f0e0d));
  return _mm_aesenclast_si128(rotated, _mm_xor_si128(Spread(twoBefore), _mm_set1_epi32(Rcon)));
}

SEALWORT_AESNI_TARGET __m128i OddKey(__m128i twoBefore, __m128i before) {
  const __m128i last = _mm_shuffle_epi8(before, _mm_set1_epi32(0x0f0e0d0c));
  return _mm_aesenclast_si128(last, Spread(twoBefore));
}

// A plaintext block joined with the first round key.
SEALWORT_AESNI_TARGET __m128i Whitened(const unsigned char *in, __m128i first) {
  return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), first);
}

// The 15 round keys, each handed to `keep(i, key)` as it is made: only the
// last two stay in registers, so none is spilled to the stack, where no
// wipe would reach it.
template <typename Keep>
inline __attribute__((always_inline)) SEALWORT_AESNI_TARGET void ExpandInto(
    const unsigned char *key, Keep keep) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(key));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(key + 16));
  keep(0, a);
  keep(1, b);
  a = EvenKey<0x01>(a, b), keep(2, a);
  b = OddKey(b, a), keep(3, b);
  a = EvenKey<0x02>(a, b), keep(4, a);
  b = OddKey(b, a), keep(5, b);
  a = EvenKey<0x04>(a, b), keep(6, a);
  b = OddKey(b, a), keep(7, b);
  a = EvenKey<0x08>(a, b), keep(8, a);
  b = OddKey(b, a), keep(9, b);
  a = EvenKey<0x10>(a, b), keep(10, a);
  b = OddKey(b, a), keep(11, b);
  a = EvenKey<0x20>(a, b), keep(12, a);
  b = OddKey(b, a), keep(13, b);
  a = EvenKey<0x40>(a, b), keep(14, a);
}

}  // namespace

// The key expansion's pshufb is SSSE3's, which every AES-NI CPU has.
bool AesNiAvailable() { return CryptoPP::HasAESNI() && CryptoPP::HasSSSE3(); }

SEALWORT_AESNI_TARGET void ExpandAesNiKey(const unsigned char *key, AesNiKey &expanded) {
  auto *out = reinterpret_cast<__m128i *>(expanded.roundKeys);
  ExpandInto(key, [out](int i, __m128i k) SEALWORT_AESNI_TARGET { _mm_store_si128(out + i, k); });
}

// The encryption key never reaches memory, so there is nothing to wipe
// but the result.
SEALWORT_AESNI_TARGET void ExpandAesNiDecryptionKey(const unsigned char *key,
                                                    AesNiKey &decryption) {
  auto *d = reinterpret_cast<__m128i *>(decryption.roundKeys);
  ExpandInto(key, [d](int i, __m128i k) SEALWORT_AESNI_TARGET {
    _mm_store_si128(d + 14 - i, i == 0 || i == 14 ? k : _mm_aesimc_si128(k));
  });
}

SEALWORT_AESNI_TARGET void EncryptCbcAesNi(const AesNiKey &key, unsigned char *chain,
                                           const unsigned char *in, unsigned char *out,
                                           std::size_t length) {
  const auto *k = reinterpret_cast<const __m128i *>(key.roundKeys);
  if (length == 0) return;
  const __m128i first = _mm_load_si128(k), last = _mm_load_si128(k + 14);
  // The chain runs through the rounds alone: aesenclast's key is the last
  // round key joined with the next block's whitened plaintext, made off the
  // chain, so that its result is already the next block's input.  The
  // ciphertext is that result with the plaintext taken off again.
  __m128i b = _mm_xor_si128(Whitened(in, first),
                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(chain)));
  for (std::size_t i = 0; i + 16 < length; i += 16) {
    const __m128i next = Whitened(in + i + 16, first);
    const __m128i lastKey = _mm_xor_si128(last, next);
    for (int r = 1; r < 14; ++r) b = _mm_aesenc_si128(b, _mm_load_si128(k + r));
    b = _mm_aesenclast_si128(b, lastKey);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_xor_si128(b, next));
  }
  for (int r = 1; r < 14; ++r) b = _mm_aesenc_si128(b, _mm_load_si128(k + r));
  const __m128i c = _mm_aesenclast_si128(b, last);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + length - 16), c);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(chain), c);
}

SEALWORT_AESNI_TARGET void DecryptCbcAesNi(const AesNiKey &key, unsigned char *chain,
                                           const unsigned char *in, unsigned char *out,
                                           std::size_t length) {
  // Eight blocks in flight cover aesdec's latency at two a cycle.  32-bit
  // code has eight registers, one of them for the round key, so it keeps
  // seven: with an eighth, one spills, and the round key as a memory
  // operand measured slower.
  constexpr std::size_t kLanes = sizeof(void *) == 8 ? 8 : 7;
  const auto *k = reinterpret_cast<const __m128i *>(key.roundKeys);
  const auto *c = reinterpret_cast<const __m128i *>(in);
  auto *p = reinterpret_cast<__m128i *>(out);
  __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chain));
  const std::size_t blocks = length / 16;
  std::size_t i = 0;
  for (; i + kLanes <= blocks; i += kLanes) {
    __m128i b[kLanes];
    // The first round key joins from memory, which leaves a register for
    // the next one.
    for (std::size_t l = 0; l < kLanes; ++l) {
      b[l] = _mm_loadu_si128(c + i + l);
      __asm__("pxor %1, %0" : "+x"(b[l]) : "m"(*k));
    }
    for (int r = 1; r < 14; ++r)
      for (std::size_t l = 0; l < kLanes; ++l) b[l] = _mm_aesdec_si128(b[l], _mm_load_si128(k + r));
    for (std::size_t l = 0; l < kLanes; ++l)
      b[l] = _mm_aesdeclast_si128(b[l], _mm_load_si128(k + 14));
    _mm_storeu_si128(p + i, _mm_xor_si128(b[0], previous));
    for (std::size_t l = 1; l < kLanes; ++l)
      _mm_storeu_si128(p + i + l, _mm_xor_si128(b[l], _mm_loadu_si128(c + i + l - 1)));
    previous = _mm_loadu_si128(c + i + kLanes - 1);
  }
  for (; i < blocks; ++i) {
    const __m128i block = _mm_loadu_si128(c + i);
    __m128i b = _mm_xor_si128(block, _mm_load_si128(k));
    for (int r = 1; r < 14; ++r) b = _mm_aesdec_si128(b, _mm_load_si128(k + r));
    _mm_storeu_si128(p + i,
                     _mm_xor_si128(_mm_aesdeclast_si128(b, _mm_load_si128(k + 14)), previous));
    previous = block;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(chain), previous);
}

#else

// Outside x86 no caller may reach the loops (AesNiAvailable says no): one
// that did would get no ciphertext at all, so it stops the process.
bool AesNiAvailable() { return false; }
void ExpandAesNiKey(const unsigned char *, AesNiKey &) { std::abort(); }
void ExpandAesNiDecryptionKey(const unsigned char *, AesNiKey &) { std::abort(); }
void EncryptCbcAesNi(const AesNiKey &, unsigned char *, const unsigned char *, unsigned char *,
                     std::size_t) {
  std::abort();
}
void DecryptCbcAesNi(const AesNiKey &, unsigned char *, const unsigned char *, unsigned char *,
                     std::size_t) {
  std::abort();
}

#endif

}  // namespace sealwort::aes
