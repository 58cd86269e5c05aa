// Random texts for the JavaScript package's fixtures: C strings of bytes,
// and UTF-8 of the scripts the code pages hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

namespace sealwort::test {

// `length` bytes, none of them zero (a C string ends there).
inline std::string Text(std::mt19937 &random, std::size_t length) {
  std::uniform_int_distribution<int> byte(1, 255);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(byte(random));
  return text;
}

// UTF-8 of `count` characters: ASCII, Latin, Greek, Cyrillic, Hebrew,
// Arabic, Thai, Vietnamese marks, CJK, Hangul, and a few outside the BMP.
inline std::string Utf8(std::mt19937 &random, std::size_t count) {
  static const std::uint32_t kRanges[][2] = {
      {0x20, 0x7E},     {0xA0, 0x17F},    {0x370, 0x3FF},   {0x400, 0x4FF},    {0x5D0, 0x5EA},
      {0x621, 0x64A},   {0xE01, 0xE5B},   {0x300, 0x323},   {0x2000, 0x20AC},  {0x3041, 0x30FF},
      {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xFF01, 0xFF9F}, {0x1F600, 0x1F64F}};
  std::uniform_int_distribution<std::size_t> range(0, std::size(kRanges) - 1);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const auto &r = kRanges[range(random)];
    const std::uint32_t c = std::uniform_int_distribution<std::uint32_t>(r[0], r[1])(random);
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | c >> 18);
      text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace sealwort::test
