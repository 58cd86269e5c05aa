// The local code page and UTF-8: Windows' own tables for the character sets
// of its ANSI code pages, the C library's iconv, in one pass, for the rest.
//
// The local code page is the character set of the calling thread's
// LC_CTYPE locale, read on every call; a plain ASCII one (the "C" and
// "POSIX" locales of a host that never called setlocale) counts as UTF-8,
// as modern runtimes take it.  UTF-8 to UTF-8 needs no conversion: valid
// text is its own, and invalid text has each maximal invalid subsequence
// replaced by U+FFFD.  Into another character set, each maximal
// ill-formed subpart is what U+FFFD is there; through iconv, a character
// of the BMP the target lacks becomes its transliteration, or one '?'
// where it has none or it is nothing.  From another character set, an
// invalid byte becomes U+FFFD.
#include <errno.h>
#include <iconv.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "encoding/conversion_failure.h"
#include "encoding/local_charset.h"
#include "encoding/posix/substitution_cache.h"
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

// What iconv has written so far, in a buffer that grows as it asks.
class IconvOutput {
 public:
  explicit IconvOutput(std::size_t expected) : out_(expected) {}

  // iconv over [*in, *in + *inLeft), with room made as often as it runs
  // out: true once it has read all of it, false (errno says why: EILSEQ,
  // or EINVAL for a sequence the end cuts short) where it stops before.
  bool Convert(iconv_t cd, char **in, std::size_t *inLeft) {
    for (;;) {
      char *target = out_.data() + used_;
      std::size_t targetLeft = out_.size() - used_;
      const std::size_t result = iconv(cd, in, inLeft, &target, &targetLeft);
      used_ = out_.size() - targetLeft;
      if (result != static_cast<std::size_t>(-1)) return true;
      if (errno != E2BIG) return false;
      out_.resize(out_.size() * 2);
    }
  }

  // Once the input is used up: what a converter that holds state still
  // keeps back (CP1258 holds a base letter until it sees whether a
  // combining mark follows).
  void Finish(iconv_t cd) { Convert(cd, nullptr, nullptr); }

  void Put(std::string_view text) {
    if (out_.size() - used_ < text.size()) out_.resize(out_.size() * 2 + text.size());
    std::memcpy(out_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  HostBuffer Take() {
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  HostBuffer out_;
  std::size_t used_ = 0;
};

// Converts all of [in, in + count) with iconv, starting with room for
// `expected` bytes.  `substitute(at, left, cut)` says what to do with an
// invalid or unconvertible sequence at `at` (`cut`: the end of the input
// cuts it short).
template <typename Substitute>
HostBuffer Run(iconv_t cd, const char *in, std::size_t count, std::size_t expected,
               Substitute substitute) {
  IconvOutput out(expected);
  char *source = const_cast<char *>(in);
  std::size_t sourceLeft = count;
  while (!out.Convert(cd, &source, &sourceLeft)) {
    const bool cut = errno == EINVAL;
    const Substitution with =
        substitute(reinterpret_cast<const unsigned char *>(source), sourceLeft, cut);
    out.Put(with.text);
    source += with.span;
    sourceLeft -= with.span;
  }
  out.Finish(cd);
  return out.Take();
}

// Where the next TAG character (U+E0000-U+E007F) starts at or after
// `from`, or `count`.
std::size_t NextTagCharacter(const unsigned char *s, std::size_t from, std::size_t count) {
  while (from + 4 <= count) {
    const void *found = std::memchr(s + from, 0xF3, count - from - 3);
    if (found == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char *>(found) - s);
    if (s[at + 1] == 0xA0 && (s[at + 2] == 0x80 || s[at + 2] == 0x81) && (s[at + 3] & 0xC0) == 0x80)
      return at;
    from = at + 1;
  }
  return count;
}

char32_t Decode(const unsigned char *s, std::size_t n) {
  if (n == 1) return s[0];
  if (n == 2) return (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
  if (n == 3) return (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
  return (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
}

// What stands, in one conversion from UTF-8, for what the strict converter
// refuses: for a character the target lacks, its transliteration, or one
// '?' where there is none or it is nothing (a combining mark); for a
// character outside the BMP, "??", one default character per UTF-16 unit
// as Windows gives it; for each maximal ill-formed subpart, what U+FFFD
// is in the target.  Each BMP character is transliterated once and then
// taken from the cache, and characters already met are replaced here, in
// a row, without going back to iconv for each.
class Substitutes {
 public:
  explicit Substitutes(const char *charset) : charset_(charset) {}

  // Where the next TAG character that the target lacks starts, at or after
  // `from`, or `count`: glibc's iconv drops such a character without a
  // word, so the conversion stops before each and gives "??" for it.
  std::size_t NextLackedTag(const unsigned char *s, std::size_t from, std::size_t count) {
    for (;;) {
      const std::size_t at = NextTagCharacter(s, from, count);
      if (at == count || Lacks(s + at)) return at;
      from = at + 4;
    }
  }

  Substitution At(const unsigned char *at, std::size_t left) {
    text_.clear();
    std::size_t span = 0;
    for (;;) {
      std::size_t subpart = 0;
      const std::size_t n = SequenceLength(at + span, left - span, &subpart);
      if (n == 0) {
        text_.append(Of(0xFFFD, reinterpret_cast<const unsigned char *>(kReplacement),
                        sizeof kReplacement - 1));
        span += subpart;
      } else if (n == 4) {
        // Beyond the first, one that the target may have: iconv's to say.
        if (span > 0) break;
        text_.append("??");
        span += 4;
      } else {
        const char32_t scalar = Decode(at + span, n);
        std::string_view known = cache_.Find(scalar);
        // The first iconv refused; another one the target may have.
        if (known.empty() && (span == 0 || Learn(scalar, at + span, n)))
          known = Of(scalar, at + span, n);
        if (known.empty()) break;
        text_.append(known);
        span += n;
      }
      if (span == left) break;
    }
    return Substitution{span, text_};
  }

 private:
  // Whether the target lacks the TAG character at `at`: whether a
  // converter of its own, which leaves the call's converter in its
  // state, gives nothing for it.
  bool Lacks(const unsigned char *at) {
    std::int8_t &known = tags_[(at[2] & 1) << 6 | (at[3] & 0x3F)];
    if (known == 0) {
      const ConverterPool::Lease alone = g_converters.Take(charset_, kUtf8);
      char bytes[16];
      char *in = const_cast<char *>(reinterpret_cast<const char *>(at)), *out = bytes;
      std::size_t inLeft = 4, outLeft = sizeof bytes;
      const bool converted =
          iconv(alone.get(), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
          iconv(alone.get(), nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
      known = converted && out == bytes ? 1 : -1;
    }
    return known > 0;
  }

  // What stands for the character `utf8[0, n)` that the target lacks.
  std::string_view Of(char32_t scalar, const unsigned char *utf8, std::size_t n) {
    const std::string_view known = cache_.Find(scalar);
    if (!known.empty()) return known;
    bool exact = false;
    cache_.Add(scalar, Transliterated(utf8, n, &exact));
    return cache_.Find(scalar);
  }

  // Whether the target lacks the character `utf8[0, n)`, which is then in
  // the cache: whether transliterating it gives something else than the
  // character itself (a character the target has converts exactly, and
  // iconv counts no irreversible conversion).
  bool Learn(char32_t scalar, const unsigned char *utf8, std::size_t n) {
    bool exact = false;
    const std::string text = Transliterated(utf8, n, &exact);
    if (exact) return false;
    cache_.Add(scalar, text);
    return true;
  }

  // The character `utf8[0, n)` transliterated, or '?' where that fails or
  // gives nothing; `*exact`: converted as it is.
  std::string Transliterated(const unsigned char *utf8, std::size_t n, bool *exact) {
    if (translit_ == nullptr)
      translit_.reset(
          new ConverterPool::Lease(g_converters.Take(std::string(charset_) + "//TRANSLIT", kUtf8)));
    const iconv_t cd = translit_->get();
    char bytes[256];
    char *in = const_cast<char *>(reinterpret_cast<const char *>(utf8)), *out = bytes;
    std::size_t inLeft = n, outLeft = sizeof bytes;
    const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    const bool converted =
        result != static_cast<std::size_t>(-1) &&
        iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    if (!converted) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    *exact = converted && result == 0 && out != bytes;
    if (!converted || out == bytes) return "?";
    return std::string(bytes, static_cast<std::size_t>(out - bytes));
  }

  const char *charset_;
  SubstitutionCache cache_;
  std::unique_ptr<ConverterPool::Lease> translit_;
  std::int8_t tags_[128] = {};  // 1: lacked, -1: not, 0: not asked yet
  std::string text_;
};

}  // namespace

Converted LocalToUtf8(const char *source, std::size_t count) {
  const char *charset = LocalCharset();
  if (charset == nullptr) return WellFormedUtf8(source, count);
  if (const WindowsCodePage *page = WindowsCodePageFor(charset))
    return ToUtf8(*page, source, count);
  const ConverterPool::Lease cd = g_converters.Take(kUtf8, charset);
  // An invalid byte is one U+FFFD; a sequence the end cuts short, one
  // U+FFFD.  Text grows into UTF-8, by half for a text of Latin letters.
  return Converted::Owning(Run(cd.get(), source, count, count + count / 2 + 16,
                               [](const unsigned char *, std::size_t left, bool cut) {
                                 return Substitution{cut ? left : 1, kReplacement};
                               }));
}

Converted Utf8ToLocal(const char *source, std::size_t count) {
  const char *charset = LocalCharset();
  if (charset == nullptr) return WellFormedUtf8(source, count);
  if (const WindowsCodePage *page = WindowsCodePageFor(charset)) {
    const Converted utf8 = WellFormedUtf8(source, count);
    return FromWellFormedUtf8(*page, utf8.view().data(), utf8.view().size());
  }
  // Strict iconv, which stops at an ill-formed sequence and at what the
  // target lacks: text that has neither goes through at iconv's full
  // speed, with no repair pass before it (and no transliteration, which is
  // slower on every character).  iconv is given the text in pieces: where
  // it stops, it has already read ahead through as much of its piece as
  // its buffers hold, so a piece is kept short after a stop and doubles
  // while none comes.
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  const ConverterPool::Lease cd = g_converters.Take(charset, kUtf8);
  Substitutes substitutes(charset);
  IconvOutput out(count + 16);  // text shrinks out of UTF-8, or keeps its length
  constexpr std::size_t kShortest = 4, kLongest = 16384;
  std::size_t piece = kLongest;
  std::size_t tag = substitutes.NextLackedTag(s, 0, count);
  for (std::size_t at = 0; at < count;) {
    if (at == tag) {
      out.Put("??");
      at += 4;
      tag = substitutes.NextLackedTag(s, at, count);
      continue;
    }
    std::size_t end = tag - at <= piece ? tag : at + piece;
    char *in = const_cast<char *>(source + at);
    std::size_t inLeft = end - at;
    for (;;) {
      if (out.Convert(cd.get(), &in, &inLeft)) {
        at = end;
        piece = std::min(piece * 2, kLongest);
        break;
      }
      // EILSEQ, or EINVAL for a sequence an end cuts short: the piece's
      // end is moved past a sequence it cuts.
      const std::size_t stop = static_cast<std::size_t>(in - source);
      if (errno == EINVAL && end < tag) {
        std::size_t subpart = 0;
        const std::size_t n = SequenceLength(s + stop, tag - stop, &subpart);
        if (stop + (n != 0 ? n : subpart) > end) {
          end = stop + (n != 0 ? n : subpart);
          inLeft = end - stop;
          continue;
        }
      }
      const Substitution with = substitutes.At(s + stop, tag - stop);
      out.Put(with.text);
      at = stop + with.span;
      piece = kShortest;
      break;
    }
  }
  out.Finish(cd.get());
  return Converted::Owning(out.Take());
}

}  // namespace sealwort::encoding
