// The local code page and UTF-8 through kernel32, by way of UTF-16.
// Where Windows versions differ on what is not valid in the source, the
// text is made valid first by the library's own rules, as elsewhere: one
// U+FFFD per maximal ill-formed subpart of UTF-8, one per lead byte of a
// double-byte code page that has no valid trail byte after it.
#include "common/windows.h"

#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "encoding/conversion_failure.h"
#include "encoding/text_backend.h"
#include "encoding/windows/default_char_pairs.h"

namespace sealwort::encoding {

namespace {

// The code page itself, not CP_ACP or CP_OEMCP: one may be UTF-8 (65001).
UINT LocalCodePage() { return ::AreFileApisANSI() ? ::GetACP() : ::GetOEMCP(); }

int Length(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX))
    throw ConversionFailure("text too long to convert");
  return static_cast<int>(count);
}

std::vector<WCHAR> ToWide(UINT from, const char *source, std::size_t count) {
  const int length = Length(count);
  const int units = ::MultiByteToWideChar(from, 0, source, length, nullptr, 0);
  if (units <= 0) throw ConversionFailure("MultiByteToWideChar failed");
  std::vector<WCHAR> wide(static_cast<std::size_t>(units));
  if (::MultiByteToWideChar(from, 0, source, length, wide.data(), units) != units)
    throw ConversionFailure("MultiByteToWideChar failed");
  return wide;
}

HostBuffer FromWide(UINT to, const std::vector<WCHAR> &wide) {
  const int units = Length(wide.size());
  const int bytes = ::WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw ConversionFailure("WideCharToMultiByte failed");
  HostBuffer target(static_cast<std::size_t>(bytes));
  if (::WideCharToMultiByte(to, 0, wide.data(), units, target.data(), bytes, nullptr, nullptr) !=
      bytes)
    throw ConversionFailure("WideCharToMultiByte failed");
  return target;
}

// A double-byte code page's text in UTF-16.  Windows takes the byte after
// a lead byte as its trail even where it cannot be one (81 20 in 932 loses
// the space): where the whole text does not convert strictly, it goes a
// character at a time, and a lead byte without a valid trail is U+FFFD.
// A pair that the code page's table maps to its default character, which
// the strict conversion refuses too, is what kernel32 gives without it.
std::vector<WCHAR> DoubleByteToWide(UINT from, const char *source, std::size_t count) {
  const int length = Length(count);
  if (::MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, source, length, nullptr, 0) > 0)
    return ToWide(from, source, count);
  std::vector<WCHAR> wide;
  wide.reserve(count);
  for (std::size_t i = 0; i < count;) {
    WCHAR pair[2];
    const auto lead = static_cast<BYTE>(source[i]);
    if (::IsDBCSLeadByteEx(from, lead)) {
      const int n = i + 1 < count
                        ? ::MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, source + i, 2, pair, 2)
                        : 0;
      if (n > 0) {
        wide.insert(wide.end(), pair, pair + n);
        i += 2;
      } else if (i + 1 < count &&
                 SealwortIsDefaultCharPair(from, lead, static_cast<BYTE>(source[i + 1]))) {
        if (::MultiByteToWideChar(from, 0, source + i, 2, pair, 2) != 1)
          throw ConversionFailure("MultiByteToWideChar failed");
        wide.push_back(pair[0]);
        i += 2;
      } else {
        wide.push_back(0xFFFD);
        i += 1;
      }
      continue;
    }
    const int n = ::MultiByteToWideChar(from, 0, source + i, 1, pair, 2);
    if (n <= 0) throw ConversionFailure("MultiByteToWideChar failed");
    wide.insert(wide.end(), pair, pair + n);
    i += 1;
  }
  return wide;
}

bool IsDoubleByte(UINT codePage) {
  CPINFO info;
  return ::GetCPInfo(codePage, &info) && info.MaxCharSize > 1;
}

}  // namespace

Converted LocalToUtf8(const char *source, std::size_t count) {
  const UINT local = LocalCodePage();
  if (local == CP_UTF8) return WellFormedUtf8(source, count);
  const std::vector<WCHAR> wide =
      IsDoubleByte(local) ? DoubleByteToWide(local, source, count) : ToWide(local, source, count);
  return Converted::Owning(FromWide(CP_UTF8, wide));
}

Converted Utf8ToLocal(const char *source, std::size_t count) {
  const UINT local = LocalCodePage();
  Converted utf8 = WellFormedUtf8(source, count);
  if (local == CP_UTF8) return utf8;
  const std::string_view text = utf8.view();
  return Converted::Owning(FromWide(local, ToWide(CP_UTF8, text.data(), text.size())));
}

}  // namespace sealwort::encoding
