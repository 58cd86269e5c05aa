// The local code page and UTF-8 through kernel32, by way of UTF-16.
#include <windows.h>

#include <climits>
#include <memory>
#include <new>
#include <string>

#include "common/failure.h"
#include "encoding/text_backend.h"
#include "encoding/utf8.h"

namespace sealwort::encoding {

namespace {

UINT LocalCodePage() { return ::AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// Converts `count` bytes (0 < count) from code page `from` to `to`.
void Convert(UINT from, UINT to, const char *source, std::size_t count, HostBuffer &out) {
  if (count > static_cast<std::size_t>(INT_MAX)) throw Failure("text too long to convert");
  const int length = static_cast<int>(count);
  const int units = ::MultiByteToWideChar(from, 0, source, length, nullptr, 0);
  if (units <= 0) throw Failure("MultiByteToWideChar failed");
  std::unique_ptr<WCHAR[]> wide(new WCHAR[static_cast<std::size_t>(units)]);
  if (::MultiByteToWideChar(from, 0, source, length, wide.get(), units) != units)
    throw Failure("MultiByteToWideChar failed");
  const int bytes = ::WideCharToMultiByte(to, 0, wide.get(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw Failure("WideCharToMultiByte failed");
  HostBuffer target(static_cast<std::size_t>(bytes));
  if (::WideCharToMultiByte(to, 0, wide.get(), units, target.data(), bytes, nullptr, nullptr) !=
      bytes)
    throw Failure("WideCharToMultiByte failed");
  out = std::move(target);
}

}  // namespace

Converted LocalToUtf8(const char *source, std::size_t count) {
  HostBuffer out;
  Convert(LocalCodePage(), CP_UTF8, source, count, out);
  return Converted::Owning(std::move(out));
}

// Windows versions differ on ill-formed UTF-8, and some drop the valid
// byte after a sequence cut short: it is repaired first, by the same rule
// as elsewhere, one U+FFFD per maximal ill-formed subpart.
Converted Utf8ToLocal(const char *source, std::size_t count) {
  HostBuffer out;
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  const std::size_t bad = utf8::FirstInvalid(s, count);
  if (bad == count) {
    Convert(CP_UTF8, LocalCodePage(), source, count, out);
    return Converted::Owning(std::move(out));
  }
  std::string repaired;
  repaired.reserve(count + 16);
  utf8::Repair(s, count, bad, [&](const unsigned char *piece, std::size_t n) {
    repaired.append(reinterpret_cast<const char *>(piece), n);
  });
  Convert(CP_UTF8, LocalCodePage(), repaired.data(), repaired.size(), out);
  return Converted::Owning(std::move(out));
}

}  // namespace sealwort::encoding
