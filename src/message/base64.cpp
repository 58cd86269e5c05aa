#include "message/base64.h"

#include <array>
#include <cstring>

namespace sealwort::message {

namespace {

// Each character's six bits already in their place for positions 0 to 3 of
// a group, and the top bit for a character outside the alphabet: a group is
// four look-ups and three ORs, and one test tells whether it was whole.
struct PlacedTable {
  std::uint32_t bits[4][256];
  constexpr PlacedTable() : bits() {
    for (int at = 0; at < 4; ++at)
      for (int c = 0; c < 256; ++c)
        bits[at][c] = kBase64Values[static_cast<std::size_t>(c)] == kBase64Skip
                          ? kForeign
                          : std::uint32_t{kBase64Values[static_cast<std::size_t>(c)]}
                                << (18 - 6 * at);
  }
  static constexpr std::uint32_t kForeign = 0x80000000u;
};
constexpr PlacedTable kPlaced;

// The two characters of every 12-bit half of a group: a group takes two
// look-ups instead of four.
struct PairTable {
  char pairs[4096][2];
  constexpr PairTable() : pairs() {
    for (int i = 0; i < 4096; ++i) {
      pairs[i][0] = kBase64Alphabet[i >> 6];
      pairs[i][1] = kBase64Alphabet[i & 63];
    }
  }
};
constexpr PairTable kPairs;

}  // namespace

bool EncodeBase64(const unsigned char *bytes, std::int32_t count, std::string &result) {
  if (bytes == nullptr || count < 0) return false;
  const auto n = static_cast<std::size_t>(count);
  std::string text(static_cast<std::size_t>(Base64Length(n)), '\0');
  EncodeBase64To(bytes, n, text.data());
  result.swap(text);
  return true;
}

void EncodeBase64To(const unsigned char *bytes, std::size_t count, char *out) {
  std::size_t i = 0;
  for (; count - i >= 3; i += 3) {
    std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    std::memcpy(out, kPairs.pairs[group >> 12], 2);
    std::memcpy(out + 2, kPairs.pairs[group & 4095], 2);
    out += 4;
  }
  if (count - i > 0) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (count - i == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    out[0] = kBase64Alphabet[group >> 18];
    out[1] = kBase64Alphabet[(group >> 12) & 63];
    out[2] = count - i == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    out[3] = '=';
  }
}

bool DecodeBase64(const char *text, std::int32_t length, unsigned char *destination,
                  std::int32_t *decodedCount) {
  if (text == nullptr || destination == nullptr || decodedCount == nullptr || length < 0)
    return false;
  unsigned char *out = destination;
  std::uint32_t group = 0;
  int held = 0;
  for (std::int32_t i = 0; i < length;) {
    // Four alphabet characters at a group's start, the common case, make
    // three bytes at once; anything else goes a character at a time.
    if (held == 0 && length - i >= 4) {
      const auto *four = reinterpret_cast<const unsigned char *>(text + i);
      const std::uint32_t whole = kPlaced.bits[0][four[0]] | kPlaced.bits[1][four[1]] |
                                  kPlaced.bits[2][four[2]] | kPlaced.bits[3][four[3]];
      if ((whole & PlacedTable::kForeign) == 0) {
        out[0] = static_cast<unsigned char>(whole >> 16);
        out[1] = static_cast<unsigned char>(whole >> 8);
        out[2] = static_cast<unsigned char>(whole);
        out += 3;
        i += 4;
        continue;
      }
    }
    const unsigned char value = kBase64Values[static_cast<unsigned char>(text[i++])];
    if (value == kBase64Skip) continue;
    group = (group << 6) | value;
    if (++held == 4) {
      *out++ = static_cast<unsigned char>(group >> 16);
      *out++ = static_cast<unsigned char>(group >> 8);
      *out++ = static_cast<unsigned char>(group);
      group = 0;
      held = 0;
    }
  }
  // A partial group of k characters holds 6k bits: keep its whole bytes.
  if (held == 2) {
    *out++ = static_cast<unsigned char>(group >> 4);
  } else if (held == 3) {
    *out++ = static_cast<unsigned char>(group >> 10);
    *out++ = static_cast<unsigned char>(group >> 2);
  }
  *decodedCount = static_cast<std::int32_t>(out - destination);
  return true;
}

}  // namespace sealwort::message
