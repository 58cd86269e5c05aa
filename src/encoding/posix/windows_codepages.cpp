/*
 * Converts between the local bytes of certain code pages and UTF-8, by table lookup instead of
 * iconv. A locale character set selects a page number, the number selects a text table, and the
 * first request for a page parses that table into arrays that later calls share. The conversions
 * only read a built page, so they take no lock. Decoding looks bytes up in the forward arrays;
 * encoding indexes one reverse array by UTF-16 unit, where substitutes are already filled in. A
 * malformed table throws while the page is being built, before any caller can get it.
 */
#include "encoding/posix/windows_codepages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/conversion_failure.h"

namespace sealwort::encoding {

namespace {

// One raw string per code page; the format is described in
// tools/codepages/dump_codepages.c, which writes it.
const char *const kTables[] = {
#include "encoding/posix/windows_codepages.inc"
};
constexpr std::size_t kPages = sizeof kTables / sizeof kTables[0];

// Which locale character set selects which page.  Each page is a superset
// of its glibc namesake.
const struct {
  const char *charset;
  unsigned page;
} kCharsets[] = {{"TIS-620", 874}, {"WINDOWS-31J", 932}, {"GBK", 936},     {"CP949", 949},
                 {"BIG5", 950},    {"CP1250", 1250},     {"CP1251", 1251}, {"CP1252", 1252},
                 {"CP1253", 1253}, {"CP1254", 1254},     {"CP1255", 1255}, {"CP1256", 1256},
                 {"CP1257", 1257}, {"CP1258", 1258}};

constexpr std::uint16_t kUnset = 0xFFFF;  // no lead byte is FF

// Reads the digits right after the leading "page ", so a table can be picked without parsing it.
// Each table has to start with that word.
unsigned PageNumber(const char *table) {
  return static_cast<unsigned>(std::strtoul(table + std::strlen("page "), nullptr, 10));
}

// Reads the tables' hex fields, one line at a time.
class Reader {
 public:
  explicit Reader(const char *text) : rest_(text) {}
  // A last line without a newline still counts. An empty line gives true and then an empty first
  // word, which matches no record kind and is passed over.
  bool NextLine() {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    line_ = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return true;
  }
  // Skips leading spaces as a side effect, which Word relies on to start at a field.
  bool AtEnd() {
    while (!line_.empty() && line_.front() == ' ') line_.remove_prefix(1);
    return line_.empty();
  }
  // Gives an empty word once the line is used up; Hex rejects that, so a missing number throws
  // rather than reading as zero.
  std::string_view Word() {
    AtEnd();
    const std::size_t end = line_.find(' ');
    const std::string_view word = line_.substr(0, end);
    line_ = end == std::string_view::npos ? std::string_view() : line_.substr(end);
    return word;
  }
  // Lower-case digits only. Five of them are enough for 10000, the count of a record spanning all
  // 65536 units, and too few to overflow the sum.
  static unsigned Hex(std::string_view word) {
    if (word.empty() || word.size() > 5) throw ConversionFailure("malformed code page table");
    unsigned value = 0;
    for (const char c : word) {
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) throw ConversionFailure("malformed code page table");
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }
  unsigned HexWord() { return Hex(Word()); }

 private:
  std::string_view rest_, line_;
};

}  // namespace

class WindowsCodePage {
 public:
  explicit WindowsCodePage(const char *table);

  bool lead[256] = {};
  std::uint16_t single[256] = {};
  // Stays empty for a page without lead bytes. Lead 81 with trail 40 is at index 0x0140.
  std::vector<std::uint16_t> pairs;  // (lead - 0x80) << 8 | trail; 0 for none
  std::vector<std::uint16_t> back;   // a code unit's byte, or lead << 8 | trail
  unsigned char supplementary[2] = {};
};

// Record order matters: lead lines come before the rows of two-byte codes, because set checks lead
// and writes into pairs, which a lead line sizes.
WindowsCodePage::WindowsCodePage(const char *table) : back(65536, kUnset) {
  Reader in(table);
  unsigned defaultChar = '?';
  // Refusing surrogates here lets ToUtf8 encode any stored unit without a check. A pair may not
  // map to 0, which marks an absent pair.
  const auto set = [&](unsigned code, unsigned unit) {
    if ((unit >= 0xD800 && unit < 0xE000) || unit > 0xFFFF)
      throw ConversionFailure("malformed code page table");
    if (code < 0x100) {
      single[code] = static_cast<std::uint16_t>(unit);
    } else {
      if (code < 0x8000 || unit == 0 || !lead[code >> 8])
        throw ConversionFailure("malformed code page table");
      pairs[code - 0x8000] = static_cast<std::uint16_t>(unit);
    }
  };
  struct Back {
    unsigned unit, code, count;
    bool fixed;
  };
  std::vector<Back> backs;
  while (in.NextLine()) {
    const std::string_view kind = in.Word();
    if (kind == "page") {
      in.Word();
      in.Word();
      defaultChar = in.HexWord();
      in.Word();
      const unsigned two = in.HexWord();
      supplementary[0] = static_cast<unsigned char>(two >> 8);
      supplementary[1] = static_cast<unsigned char>(two);
    } else if (kind == "lead") {
      const unsigned first = in.HexWord(), last = in.HexWord();
      if (first < 0x80 || last > 0xFE || first > last)
        throw ConversionFailure("malformed code page table");
      for (unsigned b = first; b <= last; ++b) lead[b] = true;
      // Every lead line zeroes all pairs again, so a page with several ranges needs them all
      // before its first two-byte row.
      pairs.assign(0x8000, 0);
    } else if (kind == "row") {
      // "row 41 61 +2 -1 7a" maps 41 to U+0061, 42 and 43 to the next two units, skips 44 and maps
      // 45 to U+007A.
      unsigned code = in.HexWord(), unit = 0;
      while (!in.AtEnd()) {
        const std::string_view token = in.Word();
        if (token[0] == '-') {
          code += Reader::Hex(token.substr(1));
        } else if (token[0] == '+') {
          for (unsigned n = Reader::Hex(token.substr(1)); n > 0; --n) set(code++, ++unit);
        } else {
          unit = Reader::Hex(token);
          set(code++, unit);
        }
      }
    } else if (kind == "back") {
      const unsigned unit = in.HexWord(), code = in.HexWord();
      const std::string_view count = in.Word();
      const bool fixed = !count.empty() && count[0] == '=';
      const unsigned n = Reader::Hex(fixed ? count.substr(1) : count);
      if (unit + n > 65536) throw ConversionFailure("malformed code page table");
      // Kept aside until the reverse array is filled, since these records override it.
      backs.push_back({unit, code, n, fixed});
    }
  }
  // A character's bytes are the first code that gives it, unless a back
  // record says otherwise.
  for (unsigned b = 0; b < 256; ++b)
    if (!lead[b] && back[single[b]] == kUnset) back[single[b]] = static_cast<std::uint16_t>(b);
  // Runs after the single bytes, so a unit with both forms keeps its one-byte code; among pairs
  // the lowest code wins.
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i] != 0 && back[pairs[i]] == kUnset)
      back[pairs[i]] = static_cast<std::uint16_t>(0x8000 + i);
  // Has to follow both loops, which recognise a free unit by kUnset, and precede the back records,
  // which may replace the default.
  for (std::uint16_t &code : back)
    if (code == kUnset) code = static_cast<std::uint16_t>(defaultChar);
  // With code 41 and count 3 from U+0100, the units get 41, 42 and 43; with "=3" all three get 41.
  for (const Back &record : backs)
    for (unsigned i = 0; i < record.count; ++i)
      back[record.unit + i] =
          static_cast<std::uint16_t>(record.fixed ? record.code : record.code + i);
}

// The match is exact, case included; null makes the callers fall back to iconv.
const WindowsCodePage *WindowsCodePageFor(const char *charset) {
  for (const auto &entry : kCharsets)
    if (std::strcmp(entry.charset, charset) == 0) return WindowsCodePageNumbered(entry.page);
  return nullptr;
}

bool IsWindowsCodePage(unsigned number) {
  return std::any_of(std::begin(kCharsets), std::end(kCharsets),
                     [number](const auto &entry) { return entry.page == number; });
}

const WindowsCodePage *WindowsCodePageNumbered(unsigned number) {
  if (!IsWindowsCodePage(number)) return nullptr;
  // One flag per table, so building one page does not hold up another. If the constructor throws,
  // the flag stays unset and the next call tries again.
  static std::once_flag once[kPages];
  static std::unique_ptr<const WindowsCodePage> pages[kPages];
  for (std::size_t i = 0; i < kPages; ++i) {
    if (PageNumber(kTables[i]) != number) continue;
    std::call_once(once[i],
                   [i] { pages[i] = std::make_unique<const WindowsCodePage>(kTables[i]); });
    return pages[i].get();
  }
  throw ConversionFailure("no table for code page " + std::to_string(number));
}

Converted ToUtf8(const WindowsCodePage &page, const char *source, std::size_t count) {
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  HostBuffer out(count + count / 2 + 16);
  std::size_t used = 0;
  for (std::size_t i = 0; i < count;) {
    const unsigned char b = s[i];
    unsigned unit;
    if (!page.lead[b]) {
      unit = page.single[b];
      i += 1;
    } else if (i + 1 < count && (unit = page.pairs[(b - 0x80u) << 8 | s[i + 1]]) != 0) {
      i += 2;
    } else {
      // Only the lead byte is consumed, so the byte after it is read afresh and may be a character
      // itself. A lead byte ending the input also comes here.
      unit = 0xFFFD;
      i += 1;
    }
    // Three bytes are the most a 16-bit unit takes, and doubling always makes that room because
    // the buffer starts with at least 16.
    if (out.size() - used < 3) out.resize(out.size() * 2);
    unsigned char *o = out.bytes() + used;
    if (unit < 0x80) {
      o[0] = static_cast<unsigned char>(unit);
      used += 1;
    } else if (unit < 0x800) {
      o[0] = static_cast<unsigned char>(0xC0 | unit >> 6);
      o[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
      used += 2;
    } else {
      // U+20AC becomes E2 82 AC.
      o[0] = static_cast<unsigned char>(0xE0 | unit >> 12);
      o[1] = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
      o[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
      used += 3;
    }
  }
  out.resize(used);
  return Converted::Owning(std::move(out));
}

// Continuation bytes are read without checking count, so the source must already be well-formed;
// Utf8ToLocal passes it through WellFormedUtf8 first.
Converted FromWellFormedUtf8(const WindowsCodePage &page, const char *source, std::size_t count) {
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  // No character takes more bytes in a code page than in UTF-8.
  HostBuffer out(count);
  unsigned char *o = out.bytes();
  for (std::size_t i = 0; i < count;) {
    const unsigned char c = s[i];
    unsigned unit;
    if (c < 0x80) {
      unit = c;
      i += 1;
    } else if (c < 0xE0) {
      // C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
      unit = (c & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
      i += 2;
    } else if (c < 0xF0) {
      unit = (c & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
      i += 3;
    } else {
      // One default character for each of its two UTF-16 units.
      *o++ = page.supplementary[0];
      *o++ = page.supplementary[1];
      i += 4;
      continue;
    }
    // Every unit has an entry, so no miss needs handling here.
    const std::uint16_t code = page.back[unit];
    // A code of 0x8140 is written as 81 then 40; one below 0x100 is a single byte.
    if (code >= 0x100) *o++ = static_cast<unsigned char>(code >> 8);
    *o++ = static_cast<unsigned char>(code);
  }
  out.resize(static_cast<std::size_t>(o - out.bytes()));
  return Converted::Owning(std::move(out));
}

}  // namespace sealwort::encoding
