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
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/failure.h"
#include "encoding/text_backend.h"
#include "encoding/utf8.h"

namespace sealwort::encoding {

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
      throw Failure("iconv does not convert " + from + " to " + to);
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

Converted LocalToUtf8(const char *source, std::size_t count) {
  HostBuffer out;
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  const char *charset = LocalCharset();
  if (charset == nullptr) {
    const std::size_t bad = FirstInvalid(s, count);
    if (bad == count) return Converted::Borrowing(std::string_view(source, count));
    Repair(s, count, bad, out);
    return Converted::Owning(std::move(out));
  }
  const ConverterPool::Lease cd = g_converters.Take(kUtf8, charset);
  // An invalid byte is one U+FFFD; a sequence the end cuts short, one.
  // Text grows into UTF-8, by half for a text of Latin letters.
  Run(
      cd.get(), source, count, count + count / 2 + 16, out,
      [](const unsigned char *, std::size_t left, bool cut) { return cut ? left : 1; },
      kReplacement);
  return Converted::Owning(std::move(out));
}

Converted Utf8ToLocal(const char *source, std::size_t count) {
  HostBuffer out;
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  const std::size_t bad = FirstInvalid(s, count);
  const char *charset = LocalCharset();
  if (charset == nullptr) {
    if (bad == count) return Converted::Borrowing(std::string_view(source, count));
    Repair(s, count, bad, out);
    return Converted::Owning(std::move(out));
  }
  HostBuffer repaired;
  if (bad < count) {
    Repair(s, count, bad, repaired);
    source = repaired.data();
    count = repaired.size();
    s = repaired.bytes();
  }
  const ConverterPool::Lease cd = g_converters.Take(std::string(charset) + "//TRANSLIT", kUtf8);
  // The text is valid: what iconv cannot take is one character the target
  // lacks.
  // Text shrinks out of UTF-8, or keeps its length.
  std::size_t subpart = 0;
  Run(
      cd.get(), source, count, count + 16, out,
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
  return Converted::Owning(std::move(out));
}

}  // namespace sealwort::encoding
