// The local code page and UTF-8 with the C library's iconv, in one pass.
//
// The local code page is the character set of the calling thread's
// LC_CTYPE locale, read on every call; a plain ASCII one (the "C" and
// "POSIX" locales of a host that never called setlocale) counts as UTF-8,
// as modern runtimes take it.  UTF-8 to UTF-8 needs no iconv: valid text is
// its own conversion, and invalid text has each maximal invalid subsequence
// replaced by U+FFFD.  Into another character set, UTF-8 is made valid
// first; a character the target lacks becomes iconv's transliteration or
// '?'.  From another character set, an invalid byte becomes U+FFFD.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "platform/text.h"

namespace sealwort::platform {

namespace {

using utf8::FirstInvalid;
using utf8::SequenceLength;

constexpr char kUtf8[] = "UTF-8";
using utf8::kReplacement;

// The local character set, or null for UTF-8.
const char *LocalCharset() {
  const char *codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0 ||
      std::strcmp(codeset, kUtf8) == 0)
    return nullptr;
  return codeset;
}

// Valid UTF-8 of `count` bytes with a first ill-formed sequence at `bad`.
void Repair(const unsigned char *s, std::size_t count, std::size_t bad, HostBuffer &out) {
  std::size_t used = 0;
  out.resize(count + 16);  // room for the common case, a few substitutions
  out.resize(0);
  utf8::Repair(s, count, bad, [&](const unsigned char *data, std::size_t n) {
    out.resize(used + n);
    std::memcpy(out.data() + used, data, n);
    used += n;
  });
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

  // The descriptor from `from` to `to` in its initial state; throws when
  // iconv does not know the pair.
  iconv_t Get(const std::string &to, const std::string &from) {
    for (Entry &entry : entries_)
      if (entry.to == to && entry.from == from) {
        iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
        return entry.cd;
      }
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::bad_alloc();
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

// Converts all of [in, in + count) into `out` with iconv, starting with
// room for `expected` bytes.  `skip` says how many bytes an invalid or
// unconvertible sequence at a position spans, `substitute` what replaces it.
template <typename Skip>
void Run(iconv_t cd, const char *in, std::size_t count, std::size_t expected, HostBuffer &out,
         Skip skip, const char *substitute) {
  const std::size_t substituteLength = std::strlen(substitute);
  out.resize(expected);
  char *source = const_cast<char *>(in);
  std::size_t sourceLeft = count;
  std::size_t used = 0;
  for (;;) {
    char *target = out.data() + used;
    std::size_t targetLeft = out.size() - used;
    const std::size_t result = sourceLeft == 0
                                   ? iconv(cd, nullptr, nullptr, &target, &targetLeft)
                                   : iconv(cd, &source, &sourceLeft, &target, &targetLeft);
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
        skip(reinterpret_cast<const unsigned char *>(source), sourceLeft, errno == EINVAL);
    if (out.size() < used + substituteLength) out.resize(out.size() * 2 + substituteLength);
    std::memcpy(out.data() + used, substitute, substituteLength);
    used += substituteLength;
    source += span;
    sourceLeft -= span;
  }
  out.resize(used);
}

}  // namespace

bool LocalToUtf8(const char *source, std::size_t count, HostBuffer &out) {
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  const char *charset = LocalCharset();
  if (charset == nullptr) {
    const std::size_t bad = FirstInvalid(s, count);
    if (bad == count) return false;
    Repair(s, count, bad, out);
    return true;
  }
  const iconv_t cd = t_converters.Get(kUtf8, charset);
  // An invalid byte is one U+FFFD; a sequence the end cuts short, one.
  // Text grows into UTF-8, by half for a text of Latin letters.
  Run(
      cd, source, count, count + count / 2 + 16, out,
      [](const unsigned char *, std::size_t left, bool cut) { return cut ? left : 1; },
      kReplacement);
  return true;
}

bool Utf8ToLocal(const char *source, std::size_t count, HostBuffer &out) {
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  const std::size_t bad = FirstInvalid(s, count);
  const char *charset = LocalCharset();
  if (charset == nullptr) {
    if (bad == count) return false;
    Repair(s, count, bad, out);
    return true;
  }
  HostBuffer repaired;
  if (bad < count) {
    Repair(s, count, bad, repaired);
    source = repaired.data();
    count = repaired.size();
    s = repaired.bytes();
  }
  const iconv_t cd = t_converters.Get(std::string(charset) + "//TRANSLIT", kUtf8);
  // The text is valid: what iconv cannot take is one character the target
  // lacks.
  // Text shrinks out of UTF-8, or keeps its length.
  std::size_t subpart = 0;
  Run(
      cd, source, count, count + 16, out,
      [&subpart](const unsigned char *at, std::size_t left, bool) {
        const std::size_t n = SequenceLength(at, left, &subpart);
        return n > 0 ? n : subpart;
      },
      "?");
  // Transliteration may render a character as nothing (a combining mark,
  // say).  Text made only of such characters becomes one '?' each rather
  // than nothing, which would read as a failed conversion.
  if (out.size() == 0) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < count; ++i) characters += (s[i] & 0xC0) != 0x80;
    out.resize(characters);
    std::memset(out.data(), '?', characters);
  }
  return true;
}

}  // namespace sealwort::platform
