#include "base64_text.h"

#include <cctype>

#include "failure.h"

namespace sealwort::cli {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string ToBase64(const std::string &bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    for (std::size_t k = 0; k < 4; ++k)
      text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

std::string FromBase64(const std::string &text) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  if (clean.size() % 4 != 0) throw Failure("the input is not Base64 text");
  std::string bytes;
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    unsigned group = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = clean[i + k];
      const char *at = c == '\0' ? nullptr : std::char_traits<char>::find(kAlphabet, 64, c);
      const bool pad =
          c == '=' && i + 4 == clean.size() && k >= 2 && (k == 3 || clean[i + 3] == '=');
      if (at == nullptr && !pad) throw Failure("the input is not Base64 text");
      if (pad) ++padding;
      group = (group << 6) | (at != nullptr ? static_cast<unsigned>(at - kAlphabet) : 0u);
    }
    bytes += static_cast<char>(group >> 16);
    if (padding < 2) bytes += static_cast<char>(group >> 8);
    if (padding < 1) bytes += static_cast<char>(group);
  }
  return bytes;
}

}  // namespace sealwort::cli
