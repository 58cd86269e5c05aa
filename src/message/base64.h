// Base64 of the message ciphertexts: RFC 4648 alphabet, '=' padding, no line
// breaks when writing; lenient when reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sealwort::message {

// The RFC 4648 alphabet, for the library and the command alike, and each
// byte's value in it: kBase64Skip for one outside it.
inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr unsigned char kBase64Skip = 0xFF;

constexpr std::array<unsigned char, 256> MakeBase64Values() {
  std::array<unsigned char, 256> table{};
  for (auto &entry : table) entry = kBase64Skip;
  for (unsigned char i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  return table;
}
inline constexpr std::array<unsigned char, 256> kBase64Values = MakeBase64Values();

inline bool IsBase64Character(char c) {
  return kBase64Values[static_cast<unsigned char>(c)] != kBase64Skip;
}

// Characters that EncodeBase64 makes of `count` bytes.
constexpr std::uint64_t Base64Length(std::uint64_t count) { return (count + 2) / 3 * 4; }

// Assigns the Base64 text of `count` bytes to `result` and returns true;
// false, with `result` untouched, when `bytes` is null or `count` negative.
bool EncodeBase64(const unsigned char *bytes, std::int32_t count, std::string &result);
// Writes the Base64Length(count) characters of `count` bytes to `text`.
void EncodeBase64To(const unsigned char *bytes, std::size_t count, char *text);

// Decodes `length` characters of `text` into `destination`, which holds at
// least length * 3 / 4 bytes, and stores the number of bytes written.
// Characters outside the alphabet ('=', spaces, zeros, bytes above 0x7F, ...)
// are skipped wherever they stand; a trailing group of k < 4 characters
// yields k * 6 / 8 bytes.  Returns false when a pointer is null or `length`
// is negative, else true.
bool DecodeBase64(const char *text, std::int32_t length, unsigned char *destination,
                  std::int32_t *decodedCount);

}  // namespace sealwort::message
