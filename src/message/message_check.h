// The one check a message ciphertext allows.  It has no check value, but
// its cipher bytes are the message and its terminating zero, so under the
// right password the decrypted text ends exactly at the last byte the
// Base64 text decodes to.  A wrong password or a damaged or cut text
// almost never does (that byte must decrypt to zero and none before it),
// and text that is not Base64 decodes to nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sealwort {

// The bytes DecodeBase64 makes of `ciphertext`: it reads the alphabet's
// characters and skips every other, and k characters make 6k bits, of
// which it keeps the whole bytes.
inline std::uint64_t DecodedLength(std::string_view ciphertext) {
  std::uint64_t characters = 0;
  for (const char c : ciphertext)
    characters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/';
  return characters * 3 / 4;
}

// Whether `decrypted` bytes of text (up to its zero byte) are what the
// right password makes of `ciphertext`, as far as the format can tell.
inline bool EndsAtTerminator(std::string_view ciphertext, std::size_t decrypted) {
  return DecodedLength(ciphertext) == std::uint64_t{decrypted} + 1;
}

}  // namespace sealwort
