// Where the first ill-formed UTF-8 sequence starts: utf8::FirstInvalid's
// answer, found 32 bytes at a time with AVX2 where the CPU has it (chosen
// once for the process), so that text of any script is checked at memory
// speed; where it finds a fault, or past the last whole 32 bytes,
// FirstInvalid itself gives the place.  Header-only, like utf8.h, for
// every part that reads UTF-8.
#pragma once

#include <atomic>
#include <cstddef>

#include "common/cpu_features.h"
#include "encoding/utf8.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SEALWORT_AVX2_TARGET __attribute__((target("avx2")))
#endif

namespace sealwort::encoding::utf8 {

#ifdef SEALWORT_AVX2_TARGET

// Whether this CPU runs the AVX2 check, and the check alone (for tests).
inline bool Avx2ValidatorAvailable() {
  const CpuFeatures cpu = ReadCpuFeatures();
  return cpu.avx2 && cpu.ymmState;
}

namespace detail {

// The start of the sequence holding the byte before `at`, in text that is
// well-formed before `at`: at most three continuation bytes back.
inline std::size_t SequenceStartBefore(const unsigned char *s, std::size_t at) {
  if (at == 0) return 0;
  std::size_t r = at - 1;
  while (r > 0 && at - r < 4 && (s[r] & 0xC0) == 0x80) --r;
  return r;
}

// FirstInvalid from the sequence boundary before `at`.
inline std::size_t ScalarFrom(const unsigned char *s, std::size_t count, std::size_t at) {
  const std::size_t from = SequenceStartBefore(s, at);
  return from + FirstInvalid(s + from, count - from);
}

// Keiser and Lemire's check ("Validating UTF-8 in less than one
// instruction per byte", 2021): three 16-entry tables, looked up by the
// high and low nibble of each byte's predecessor and the high nibble of
// the byte, flag every two-byte pattern that no well-formed text holds;
// a third or fourth byte must then be a continuation exactly where a
// three- or four-byte lead stands two or three bytes before.
constexpr char kTooShort = 1 << 0;                     // 11______ 0_______ (or a lead after a lead)
constexpr char kTooLong = 1 << 1;                      // 0_______ 10______
constexpr char kOverlong3 = 1 << 2;                    // 11100000 100_____
constexpr char kTooLarge = 1 << 3;                     // 11110100 1001____ and beyond
constexpr char kSurrogate = 1 << 4;                    // 11101101 101_____
constexpr char kOverlong2 = 1 << 5;                    // 1100000_ ________
constexpr char kTooLarge1000 = 1 << 6;                 // 11110101 1000____ and up
constexpr char kOverlong4 = 1 << 6;                    // 11110000 1000____
constexpr char kTwoConts = static_cast<char>(1 << 7);  // 10______ 10______
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

SEALWORT_AVX2_TARGET inline __m256i Table(char t0, char t1, char t2, char t3, char t4, char t5,
                                          char t6, char t7, char t8, char t9, char t10, char t11,
                                          char t12, char t13, char t14, char t15) {
  return _mm256_setr_epi8(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15, t0,
                          t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15);
}

// The input shifted by `n` bytes, the previous block's last bytes first.
template <int N>
SEALWORT_AVX2_TARGET inline __m256i Previous(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

SEALWORT_AVX2_TARGET inline __m256i HighNibble(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The flags of the block's faults, given the block before it.
SEALWORT_AVX2_TARGET inline __m256i Faults(__m256i input, __m256i previous) {
  const __m256i byte1High = Table(
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  const __m256i byte1Low =
      Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
            kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
            kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
            kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
            kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
            kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
            kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000);
  const __m256i byte2High =
      Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
            kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
            kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
            kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
            kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort,
            kTooShort, kTooShort);
  const __m256i prev1 = Previous<1>(input, previous);
  const __m256i special = _mm256_and_si256(
      _mm256_and_si256(
          _mm256_shuffle_epi8(byte1High, HighNibble(prev1)),
          _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
      _mm256_shuffle_epi8(byte2High, HighNibble(input)));
  // 111_____ two bytes back or 1111____ three back: this byte must be a
  // continuation, which the tables mark as two continuations in a row.
  const __m256i third = _mm256_subs_epu8(Previous<2>(input, previous), _mm256_set1_epi8(0x60));
  const __m256i fourth = _mm256_subs_epu8(Previous<3>(input, previous), _mm256_set1_epi8(0x70));
  const __m256i must =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must, special);
}

// Whether the block ends inside a sequence: a lead among its last bytes
// with room for its sequence only past the block.
SEALWORT_AVX2_TARGET inline bool EndsInside(__m256i block) {
  const __m256i last =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                       static_cast<char>(0xDF), static_cast<char>(0xBF));
  const __m256i over = _mm256_subs_epu8(block, last);
  return !_mm256_testz_si256(over, over);
}

}  // namespace detail

SEALWORT_AVX2_TARGET inline std::size_t FirstInvalidAvx2(const unsigned char *s,
                                                         std::size_t count) {
  __m256i previous = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
    // ASCII is well-formed after a whole sequence.
    if (_mm256_movemask_epi8(input) == 0) {
      if (detail::EndsInside(previous)) return detail::ScalarFrom(s, count, i);
    } else {
      const __m256i faults = detail::Faults(input, previous);
      if (!_mm256_testz_si256(faults, faults)) return detail::ScalarFrom(s, count, i);
    }
    previous = input;
  }
  return detail::ScalarFrom(s, count, i);
}

#endif

namespace detail {
using Validator = std::size_t (*)(const unsigned char *, std::size_t);
inline std::atomic<Validator> g_validator{nullptr};
}  // namespace detail

inline std::size_t FirstInvalidFast(const unsigned char *s, std::size_t count) {
  detail::Validator validator = detail::g_validator.load(std::memory_order_relaxed);
  if (validator == nullptr) {
#ifdef SEALWORT_AVX2_TARGET
    validator = Avx2ValidatorAvailable() ? FirstInvalidAvx2 : FirstInvalid;
#else
    validator = FirstInvalid;
#endif
    detail::g_validator.store(validator, std::memory_order_relaxed);
  }
  return validator(s, count);
}

}  // namespace sealwort::encoding::utf8
