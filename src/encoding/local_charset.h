// The character set the UTF-8 forms convert from and to outside Windows:
// the calling thread's LC_CTYPE locale's, with the plain ASCII of the "C"
// and "POSIX" locales taken as UTF-8, as modern runtimes take it.
#pragma once

#include <langinfo.h>

#include <cstring>

namespace sealwort::encoding {

// The local character set, or null for UTF-8.
inline const char *LocalCharset() {
  const char *codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0 ||
      std::strcmp(codeset, "UTF-8") == 0)
    return nullptr;
  return codeset;
}

}  // namespace sealwort::encoding
