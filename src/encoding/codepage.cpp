#include "encoding/codepage.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "encoding/text_backend.h"

namespace sealwort::encoding {

namespace {

using Conversion = Converted (*)(const char *, std::size_t);

// Nothing converts to nothing, without asking the platform.
Converted ConvertBytes(Conversion convert, const char *source, std::size_t count) {
  if (count == 0) return Converted::Borrowing(std::string_view(source, 0));
  return convert(source, count);
}

Converted ConvertString(Conversion convert, const char *source) {
  if (source == nullptr) return Converted::Borrowing(std::string_view(""));
  // A zero byte can come out only from a zero going in; there is none.
  Converted converted = ConvertBytes(convert, source, std::strlen(source));
  if (!converted.owns()) return converted;
  HostBuffer bytes = converted.take();
  bytes.terminate();
  return Converted::Owning(std::move(bytes));
}

}  // namespace

Converted ToUtf8(const char *source) { return ConvertString(LocalToUtf8, source); }

Converted FromUtf8(const char *source) { return ConvertString(Utf8ToLocal, source); }

Converted ToUtf8Bytes(const char *source, std::size_t count) {
  return ConvertBytes(LocalToUtf8, source, count);
}

Converted FromUtf8Bytes(const char *source, std::size_t count) {
  return ConvertBytes(Utf8ToLocal, source, count);
}

}  // namespace sealwort::encoding
