// Small helpers for byte strings in tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sealwort::test {

using Bytes = std::vector<unsigned char>;

inline std::string Hex(const unsigned char *data, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    // High half first: 0x67 gives '6', then '7'.
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

inline std::string Hex(const Bytes &bytes) { return Hex(bytes.data(), bytes.size()); }

// Reads two digits at a time; an odd last digit is dropped, and a pair that does not start with a
// hex digit makes std::stoi throw.
inline Bytes FromHex(const std::string &hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Keeps embedded zeros and adds no terminator.
inline Bytes AsBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Advances the caller's generator by one draw a byte, so a fixed seed gives repeatable data.
inline Bytes RandomBytes(std::mt19937 &rng, std::size_t length) {
  Bytes out(length);
  for (auto &b : out) b = static_cast<unsigned char>(rng());
  return out;
}

}  // namespace sealwort::test
