#include "text_checks.h"

#include "encoding/utf8.h"

namespace sealwort::cli {

bool HasControlBytes(const unsigned char *data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = data[i];
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

bool IsValidUtf8(const unsigned char *data, std::size_t length) {
  return utf8::FirstInvalid(data, length) == length;
}

}  // namespace sealwort::cli
