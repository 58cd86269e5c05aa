#include "text_checks.h"

namespace sealwort::cli {

bool HasControlBytes(const unsigned char *data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = data[i];
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

bool IsValidUtf8(const unsigned char *data, std::size_t length) {
  for (std::size_t i = 0; i < length;) {
    const unsigned char c = data[i];
    std::size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (length - i <= extra) return false;
    if (data[i + 1] < low || data[i + 1] > high) return false;
    for (std::size_t k = 2; k <= extra; ++k)
      if (data[i + k] < 0x80 || data[i + k] > 0xBF) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace sealwort::cli
