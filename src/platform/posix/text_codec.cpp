// The kernel32 text functions over the C library's iconv.
//
// CP_ACP and CP_OEMCP are both the character set of the calling thread's
// LC_CTYPE locale, read on every call.  A locale whose character set is
// plain ASCII (the "C" and "POSIX" locales of a host that never called
// setlocale) counts as UTF-8, as modern runtimes take it.
//
// As with flags 0 on Windows, content never fails: each maximal invalid
// subsequence of the source becomes one U+FFFD, and a character the target
// lacks becomes iconv's transliteration or '?' (U+FFFD in UTF-8 targets).
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sealwort::platform {

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr char kUtf16[] = "UTF-16BE";
#else
constexpr char kUtf16[] = "UTF-16LE";
#endif
constexpr char kUtf8[] = "UTF-8";
constexpr DWORD kErrorInvalidFlags = 1004;

// Character set of code page `codePage`, or null for one we do not know.
const char *CharsetOf(UINT codePage) {
  if (codePage == CP_UTF8) return kUtf8;
  if (codePage != CP_ACP && codePage != CP_OEMCP) return nullptr;
  const char *codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0)
    return kUtf8;
  return codeset;
}

bool IsUtf8(const char *charset) { return std::strcmp(charset, kUtf8) == 0; }

// Length of the maximal subpart of an ill-formed UTF-8 sequence at `s`: the
// longest prefix of a well-formed sequence (at least 1 byte).
std::size_t Utf8InvalidLength(const unsigned char *s, std::size_t left) {
  const unsigned char lead = s[0];
  std::size_t trail = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  std::size_t length = 1;
  while (length <= trail && length < left && s[length] >= low && s[length] <= high) {
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// iconv descriptors of the calling thread, kept open: opening one loads the
// character set's module and closing the last one unloads it again, which
// costs more than a conversion.  A descriptor serves one thread at a time.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache &) = delete;
  ConverterCache &operator=(const ConverterCache &) = delete;
  ~ConverterCache() {
    for (const Entry &entry : entries_) iconv_close(entry.cd);
  }

  // The descriptor from `from` to `to`, in its initial state; (iconv_t)-1
  // when iconv does not know the pair.
  iconv_t Get(const std::string &to, const char *from) {
    for (Entry &entry : entries_)
      if (entry.to == to && entry.from == from) {
        iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
        return entry.cd;
      }
    const iconv_t cd = iconv_open(to.c_str(), from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    if (entries_.size() == kCapacity) {
      iconv_close(entries_.front().cd);
      entries_.erase(entries_.begin());
    }
    try {
      entries_.push_back({to, from, cd});
    } catch (...) {
      iconv_close(cd);
      throw;
    }
    return cd;
  }

 private:
  struct Entry {
    std::string to;
    std::string from;
    iconv_t cd;
  };
  static constexpr std::size_t kCapacity = 8;
  std::vector<Entry> entries_;
};

thread_local ConverterCache t_converters;

class Converter {
 public:
  Converter(const std::string &to, const char *from) : cd_(t_converters.Get(to, from)) {}
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of [in, in + length) into `out`.  `skip` says how many
  // bytes an invalid or unconvertible sequence at a position spans and
  // `substitute` what replaces it.
  template <typename Skip>
  void Run(const char *in, std::size_t length, std::string &out, Skip skip,
           const std::string &substitute) {
    out.resize(length * 2 + 16);
    char *source = const_cast<char *>(in);
    std::size_t sourceLeft = length;
    std::size_t used = 0;
    for (;;) {
      char *target = out.data() + used;
      std::size_t targetLeft = out.size() - used;
      const std::size_t result = sourceLeft == 0
                                     ? iconv(cd_, nullptr, nullptr, &target, &targetLeft)
                                     : iconv(cd_, &source, &sourceLeft, &target, &targetLeft);
      used = out.size() - targetLeft;
      if (result != static_cast<std::size_t>(-1)) {
        if (sourceLeft == 0) break;
        continue;
      }
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ, or EINVAL for a sequence cut short by the end of the input.
      const std::size_t span =
          errno == EINVAL ? sourceLeft
                          : skip(reinterpret_cast<const unsigned char *>(source), sourceLeft);
      if (out.size() < used + substitute.size()) out.resize(out.size() * 2 + substitute.size());
      std::memcpy(out.data() + used, substitute.data(), substitute.size());
      used += substitute.size();
      source += span;
      sourceLeft -= span;
    }
    out.resize(used);
  }

 private:
  iconv_t cd_;
};

template <typename Unit>
int Deliver(const std::string &converted, Unit *destination, int capacity) {
  const std::size_t units = converted.size() / sizeof(Unit);
  if (units > static_cast<std::size_t>(INT32_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (destination == nullptr && capacity == 0) return static_cast<int>(units);
  if (capacity < 0 || static_cast<std::size_t>(capacity) < units) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(destination, converted.data(), converted.size());
  return static_cast<int>(units);
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

BOOL AreFileApisANSI() { return TRUE; }

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char *lpMultiByteStr, int cbMultiByte,
                        WCHAR *lpWideCharStr, int cchWideChar) {
  if (dwFlags != 0) return Fail(kErrorInvalidFlags);
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar != 0))
    return Fail(ERROR_INVALID_PARAMETER);
  const char *charset = CharsetOf(CodePage);
  if (charset == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::size_t length =
      cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
  try {
    Converter converter(kUtf16, charset);
    if (!converter.ok()) return Fail(ERROR_INVALID_PARAMETER);
    const char16_t replacement = 0xFFFD;
    const std::string substitute(reinterpret_cast<const char *>(&replacement), sizeof replacement);
    std::string wide;
    if (IsUtf8(charset))
      converter.Run(lpMultiByteStr, length, wide, Utf8InvalidLength, substitute);
    else
      converter.Run(
          lpMultiByteStr, length, wide,
          [](const unsigned char *, std::size_t) { return std::size_t{1}; }, substitute);
    return Deliver(wide, lpWideCharStr, cchWideChar);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const WCHAR *lpWideCharStr, int cchWideChar,
                        char *lpMultiByteStr, int cbMultiByte, const char *lpDefaultChar,
                        BOOL *lpUsedDefaultChar) {
  if (dwFlags != 0) return Fail(kErrorInvalidFlags);
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte != 0) || lpDefaultChar != nullptr ||
      lpUsedDefaultChar != nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  const char *charset = CharsetOf(CodePage);
  if (charset == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::size_t units = static_cast<std::size_t>(cchWideChar);
  if (cchWideChar == -1) {
    units = 0;
    while (lpWideCharStr[units] != 0) ++units;
    ++units;
  }
  try {
    const bool utf8 = IsUtf8(charset);
    Converter converter(utf8 ? std::string(kUtf8) : std::string(charset) + "//TRANSLIT", kUtf16);
    if (!converter.ok()) return Fail(ERROR_INVALID_PARAMETER);
    // A unit iconv cannot take is a lone surrogate, or a character that the
    // target lacks; a surrogate pair goes as one.
    auto skip = [](const unsigned char *s, std::size_t left) {
      char16_t unit;
      std::memcpy(&unit, s, sizeof unit);
      return unit >= 0xD800 && unit <= 0xDBFF && left >= 4 ? std::size_t{4} : std::size_t{2};
    };
    std::string narrow;
    converter.Run(reinterpret_cast<const char *>(lpWideCharStr), units * sizeof(WCHAR), narrow,
                  skip, utf8 ? "\xEF\xBF\xBD" : "?");
    // Transliteration may render a character as nothing (a combining mark,
    // say).  Text made only of such characters becomes one '?' each rather
    // than nothing, which would read as a failed conversion.
    if (narrow.empty())
      for (std::size_t i = 0; i < units; ++i)
        if (lpWideCharStr[i] < 0xDC00 || lpWideCharStr[i] > 0xDFFF) narrow += '?';
    return Deliver(narrow, lpMultiByteStr, cbMultiByte);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace sealwort::platform
