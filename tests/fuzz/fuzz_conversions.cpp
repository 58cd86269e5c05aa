// The counted conversions on arbitrary bytes under a UTF-8 and a Latin-1
// locale: content never fails, the UTF-8 side is always well formed, and
// Latin-1 text survives the round trip.
#include <locale.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "encoding/codepage.h"
#include "fuzz_check.h"

namespace {

bool WellFormedUtf8(const std::string &s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80                   ? 1
                    : (b >= 0xC2 && b <= 0xDF) ? 2
                    : (b >= 0xE0 && b <= 0xEF) ? 3
                    : (b >= 0xF0 && b <= 0xF4) ? 4
                                               : 0;
    if (n == 0 || i + n > s.size()) return false;
    unsigned low = 0x80, high = 0xBF;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < low || c > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    i += n;
  }
  return true;
}

// Content never fails a conversion: an exception ends the run as a crash.
std::string Convert(sealwort::encoding::Converted (*convert)(const char *, std::size_t),
                    const std::string &in) {
  return std::string(convert(in.data(), in.size()).view());
}

locale_t Locale(const char *name) {
  locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
  if (locale == nullptr) {
    std::fprintf(stderr, "locale %s is not installed: run scripts/setup.sh\n", name);
    std::abort();
  }
  return locale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const locale_t utf8 = Locale("en_US.UTF-8");
  static const locale_t latin1 = Locale("en_US.ISO-8859-1");
  const std::string in(reinterpret_cast<const char *>(data), size);

  const locale_t previous = uselocale(utf8);
  const std::string toUtf8 = Convert(sealwort::encoding::ToUtf8Bytes, in);
  const std::string fromUtf8 = Convert(sealwort::encoding::FromUtf8Bytes, in);
  FUZZ_CHECK(WellFormedUtf8(toUtf8) && WellFormedUtf8(fromUtf8));
  if (WellFormedUtf8(in)) FUZZ_CHECK(toUtf8 == in && fromUtf8 == in);

  uselocale(latin1);
  const std::string latinUtf8 = Convert(sealwort::encoding::ToUtf8Bytes, in);
  FUZZ_CHECK(WellFormedUtf8(latinUtf8));
  FUZZ_CHECK(latinUtf8.size() >= in.size() && latinUtf8.size() <= 2 * in.size());
  FUZZ_CHECK(Convert(sealwort::encoding::FromUtf8Bytes, latinUtf8) == in);
  // Anything, valid UTF-8 or not, converts to Latin-1 (Convert checks it).
  Convert(sealwort::encoding::FromUtf8Bytes, in);
  uselocale(previous);
  return 0;
}
