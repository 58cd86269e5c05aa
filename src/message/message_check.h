// The one check a message ciphertext allows.  It has no check value, but
// its cipher bytes are the message and its terminating zero, so under the
// right password the decrypted text ends exactly at the last byte the
// Base64 text decodes to.  A cut or extended text fails it, and so does
// text that is not Base64 (it decodes to nothing); a wrong password passes
// about 1 time in 300 (that byte must decrypt to zero and none before it),
// and a change that keeps the length and the last byte always passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "message/base64.h"

namespace sealwort::message {

// The bytes DecodeBase64 makes of `ciphertext`: it reads the alphabet's
// characters and skips every other, and k characters make 6k bits, of
// which it keeps the whole bytes.
inline std::uint64_t DecodedLength(std::string_view ciphertext) {
  std::uint64_t characters = 0;
  for (const char c : ciphertext) characters += IsBase64Character(c);
  return characters * 3 / 4;
}

// Whether `decrypted` bytes of text (up to its zero byte) are what the
// right password makes of `ciphertext`, as far as the format can tell.
inline bool EndsAtTerminator(std::string_view ciphertext, std::size_t decrypted) {
  return DecodedLength(ciphertext) == std::uint64_t{decrypted} + 1;
}

}  // namespace sealwort::message
