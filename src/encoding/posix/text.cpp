// The local code page and UTF-8: Windows' own tables for the character sets
// of its ANSI code pages, the C library's iconv, in one pass, for the rest.
//
// The local code page is the character set of the calling thread's
// LC_CTYPE locale, read on every call; a plain ASCII one (the "C" and
// "POSIX" locales of a host that never called setlocale) counts as UTF-8,
// as modern runtimes take it.  UTF-8 to UTF-8 needs no conversion: valid
// text is its own, and invalid text has each maximal invalid subsequence
// replaced by U+FFFD.  Into another character set, UTF-8 is made valid
// first; through iconv, a character the target lacks becomes its
// transliteration or '?'.  From another character set, an invalid byte
// becomes U+FFFD.
#include <errno.h>
#include <iconv.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "encoding/conversion_failure.h"
#include "encoding/local_charset.h"
#include "encoding/posix/windows_codepages.h"
#include "encoding/text_backend.h"
#include "encoding/utf8.h"

namespace sealwort::encoding {

namespace {

using utf8::SequenceLength;

constexpr char kUtf8[] = "UTF-8";
using utf8::kReplacement;

// Idle iconv descriptors, kept open across calls: opening one loads the
// character set's module and closing the last one unloads it again, which
// costs more than a conversion.  One pool for the process, not one per
// thread: a thread_local with a destructor keeps the library mapped after
// dlclose for as long as the thread lives.  A call takes a descriptor out
// and gives it back, so each serves one call at a time; unloading closes
// them.
class ConverterPool {
 public:
  ConverterPool() {
    idle_.reserve(kCapacity);  // giving back never allocates
    // A fork while another thread holds the lock would leave it held in
    // the child: the fork waits for it instead.
    pthread_atfork([] { Pool().lock_.lock(); }, [] { Pool().lock_.unlock(); },
                   [] { Pool().lock_.unlock(); });
  }
  ConverterPool(const ConverterPool &) = delete;
  ConverterPool &operator=(const ConverterPool &) = delete;
  ~ConverterPool() {
    for (const Entry &entry : idle_) iconv_close(entry.cd);
  }

  struct Entry {
    std::string to;
    std::string from;
    iconv_t cd;
  };

  // A descriptor lent to one call, given back when the call is done.
  class Lease {
   public:
    Lease(ConverterPool &pool, Entry entry) : pool_(pool), entry_(std::move(entry)) {}
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    ~Lease() { pool_.GiveBack(std::move(entry_)); }
    iconv_t get() const { return entry_.cd; }

   private:
    ConverterPool &pool_;
    Entry entry_;
  };

  // A descriptor from `from` to `to` in its initial state; throws when
  // iconv does not know the pair.
  Lease Take(const std::string &to, const std::string &from) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (auto entry = idle_.begin(); entry != idle_.end(); ++entry)
        if (entry->to == to && entry->from == from) {
          Entry taken = std::move(*entry);
          idle_.erase(entry);
          return Lease(*this, std::move(taken));
        }
    }
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
      throw ConversionFailure("iconv does not convert " + from + " to " + to);
    try {
      return Lease(*this, Entry{to, from, cd});
    } catch (...) {
      iconv_close(cd);
      throw;
    }
  }

  static ConverterPool &Pool();

 private:
  void GiveBack(Entry entry) noexcept {
    iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> hold(lock_);
    if (idle_.size() == kCapacity) {
      iconv_close(idle_.front().cd);
      idle_.erase(idle_.begin());
    }
    idle_.push_back(std::move(entry));
  }

  static constexpr std::size_t kCapacity = 16;
  std::mutex lock_;
  std::vector<Entry> idle_;
};

ConverterPool g_converters;
ConverterPool &ConverterPool::Pool() { return g_converters; }

// What replaces a sequence iconv refused: how many bytes it spans, and
// the text that stands for it.
struct Substitution {
  std::size_t span;
  std::string_view text;
};

// Converts all of [in, in + count) into `out` with iconv, starting with
// room for `expected` bytes.  `substitute(at, left, cut)` says what to do
// with an invalid or unconvertible sequence at `at` (`cut`: the end of the
// input cuts it short).
template <typename Substitute>
void Run(iconv_t cd, const char *in, std::size_t count, std::size_t expected, HostBuffer &out,
         Substitute substitute) {
  out.resize(expected);
  char *source = const_cast<char *>(in);
  std::size_t sourceLeft = count;
  std::size_t used = 0;
  for (;;) {
    char *target = out.data() + used;
    std::size_t targetLeft = out.size() - used;
    // With the input used up, the final call writes what a converter that
    // holds state still keeps back (CP1258 holds a base letter until it
    // sees whether a combining mark follows).
    const bool flushing = sourceLeft == 0;
    const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &target, &targetLeft)
                                        : iconv(cd, &source, &sourceLeft, &target, &targetLeft);
    used = out.size() - targetLeft;
    if (result != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ, or EINVAL for a sequence cut short by the end of the input.
    const Substitution with =
        substitute(reinterpret_cast<const unsigned char *>(source), sourceLeft, errno == EINVAL);
    if (out.size() < used + with.text.size()) out.resize(out.size() * 2 + with.text.size());
    std::memcpy(out.data() + used, with.text.data(), with.text.size());
    used += with.text.size();
    source += with.span;
    sourceLeft -= with.span;
  }
  out.resize(used);
}

}  // namespace

Converted LocalToUtf8(const char *source, std::size_t count) {
  const char *charset = LocalCharset();
  if (charset == nullptr) return WellFormedUtf8(source, count);
  if (const WindowsCodePage *page = WindowsCodePageFor(charset))
    return ToUtf8(*page, source, count);
  HostBuffer out;
  const ConverterPool::Lease cd = g_converters.Take(kUtf8, charset);
  // An invalid byte is one U+FFFD; a sequence the end cuts short, one
  // U+FFFD.  Text grows into UTF-8, by half for a text of Latin letters.
  Run(cd.get(), source, count, count + count / 2 + 16, out,
      [](const unsigned char *, std::size_t left, bool cut) {
        return Substitution{cut ? left : 1, kReplacement};
      });
  return Converted::Owning(std::move(out));
}

Converted Utf8ToLocal(const char *source, std::size_t count) {
  const char *charset = LocalCharset();
  if (charset == nullptr) return WellFormedUtf8(source, count);
  if (const WindowsCodePage *page = WindowsCodePageFor(charset)) {
    const Converted utf8 = WellFormedUtf8(source, count);
    return FromWellFormedUtf8(*page, utf8.view().data(), utf8.view().size());
  }
  HostBuffer out;
  // Strict iconv, which stops at an ill-formed sequence and at what the
  // target lacks: most text has neither and runs at iconv's full speed,
  // with no repair pass before it (and no transliteration, which is slower
  // on every character).  Each maximal ill-formed subpart becomes what
  // U+FFFD is in the target, as after a repair; a character the target
  // lacks is given as the transliteration makes it.
  const ConverterPool::Lease cd = g_converters.Take(charset, kUtf8);
  // Text shrinks out of UTF-8, or keeps its length.
  std::size_t subpart = 0;
  std::string one, replacement;
  const auto asTransliterated = [&](const unsigned char *at, std::size_t n) {
    HostBuffer piece;
    const ConverterPool::Lease again =
        g_converters.Take(std::string(charset) + "//TRANSLIT", kUtf8);
    Run(again.get(), reinterpret_cast<const char *>(at), n, 8, piece,
        [](const unsigned char *, std::size_t rest, bool) {
          return Substitution{rest, "?"};
        });
    return std::string(piece.data(), piece.size());
  };
  Run(cd.get(), source, count, count + 16, out,
      [&](const unsigned char *at, std::size_t left, bool) {
        const std::size_t n = SequenceLength(at, left, &subpart);
        if (n == 0) {
          if (replacement.empty())
            replacement = asTransliterated(reinterpret_cast<const unsigned char *>(kReplacement),
                                           sizeof kReplacement - 1);
          return Substitution{subpart, replacement};
        }
        // Windows gives a character outside the BMP one default
        // character for each of its two UTF-16 units.
        if (n == 4) return Substitution{4, "??"};
        one = asTransliterated(at, n);
        return Substitution{n, one};
      });
  // Transliteration may render a character as nothing (a combining mark,
  // say).  Text made only of such characters becomes one '?' each rather
  // than nothing, which would read as a failed conversion.
  if (out.size() == 0) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < count; ++i)
      characters += (static_cast<unsigned char>(source[i]) & 0xC0) != 0x80;
    out.resize(characters);
    std::memset(out.data(), '?', characters);
  }
  return Converted::Owning(std::move(out));
}

}  // namespace sealwort::encoding
