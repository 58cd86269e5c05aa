#include "text_checks.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstring>
#include <vector>

#include "encoding/utf8.h"
#include "failure.h"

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

std::string LocaleCharset() {
  const char *codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0)
    return "UTF-8";
  return codeset;
}

std::optional<std::size_t> FirstInvalidInLocale(const unsigned char *data, std::size_t length) {
  const std::string charset = LocaleCharset();
  if (charset == "UTF-8") {
    const std::size_t bad = utf8::FirstInvalid(data, length);
    return bad == length ? std::nullopt : std::optional<std::size_t>(bad);
  }
  const iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Failure("the locale's character set " + charset + " is unknown to iconv");
  std::vector<char> scratch(64 * 1024);
  char *in = reinterpret_cast<char *>(const_cast<unsigned char *>(data));
  std::size_t left = length;
  std::optional<std::size_t> bad;
  while (left > 0) {
    char *out = scratch.data();
    std::size_t room = scratch.size();
    if (iconv(cd, &in, &left, &out, &room) == static_cast<std::size_t>(-1) && errno != E2BIG) {
      bad = length - left;
      break;
    }
  }
  iconv_close(cd);
  return bad;
}

}  // namespace sealwort::cli
