// Reading UTF-8: the well-formed sequences (no overlong forms, surrogates
// or values past U+10FFFF) and the maximal subparts of ill-formed ones, as
// the conversions and the command's text checks both need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sealwort::encoding::utf8 {

// The length of the well-formed UTF-8 sequence at `s`, or 0 when there is
// none; then `*subpart` is the length of the maximal subpart of the
// ill-formed one (its longest prefix of a well-formed sequence, at least 1).
inline std::size_t SequenceLength(const unsigned char *s, std::size_t left, std::size_t *subpart) {
  const unsigned char lead = s[0];
  if (lead < 0x80) return 1;
  std::size_t trail = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *subpart = 1;
    return 0;
  }
  std::size_t length = 1;
  while (length <= trail && length < left && s[length] >= low && s[length] <= high) {
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  if (length == trail + 1) return length;
  *subpart = length;
  return 0;
}

// Where the first ill-formed sequence starts, or `count`.  Runs at the
// speed of a copy on text: ASCII eight bytes at a time, two-byte
// sequences inline, the rest through SequenceLength.
inline std::size_t FirstInvalid(const unsigned char *s, std::size_t count) {
  std::size_t subpart = 0;
  std::size_t i = 0;
  while (i < count) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      while (i + 8 <= count) {
        std::uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0) break;
        i += 8;
      }
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF && i + 1 < count && (s[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    const std::size_t n = SequenceLength(s + i, count - i, &subpart);
    if (n == 0) return i;
    i += n;
  }
  return count;
}

// The UTF-8 U+FFFD, which stands for each maximal ill-formed subpart.
inline constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Gives `put(bytes, count)` the pieces of valid UTF-8 that make the
// `count` bytes at `s` well-formed, each maximal ill-formed subpart
// replaced by U+FFFD; `bad` is where the first ill-formed one starts.
template <typename Put>
void Repair(const unsigned char *s, std::size_t count, std::size_t bad, Put put) {
  std::size_t start = 0, subpart = 0;
  for (std::size_t i = bad; i < count;) {
    const std::size_t n = SequenceLength(s + i, count - i, &subpart);
    if (n > 0) {
      i += n;
      continue;
    }
    put(s + start, i - start);
    put(reinterpret_cast<const unsigned char *>(kReplacement), sizeof kReplacement - 1);
    i += subpart;
    start = i;
  }
  put(s + start, count - start);
}

}  // namespace sealwort::encoding::utf8
