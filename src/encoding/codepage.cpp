#include "encoding/codepage.h"

#include <cstring>

#include "encoding/text_backend.h"

namespace sealwort {

namespace {

using Conversion = bool (*)(const char *, std::size_t, HostBuffer &);

std::string_view ConvertBytes(Conversion convert, const char *source, std::size_t count,
                              HostBuffer &storage) {
  if (count > 0 && convert(source, count, storage))
    return std::string_view(storage.data(), storage.size());
  return std::string_view(source, count);
}

std::string ConvertString(Conversion convert, const char *source) {
  if (source == nullptr) return std::string();
  HostBuffer storage;
  // A zero byte can come out only from a zero going in; there is none.
  return std::string(ConvertBytes(convert, source, std::strlen(source), storage));
}

}  // namespace

std::string ToUtf8(const char *source) { return ConvertString(encoding::LocalToUtf8, source); }

std::string FromUtf8(const char *source) { return ConvertString(encoding::Utf8ToLocal, source); }

std::string_view ToUtf8Bytes(const char *source, std::size_t count, HostBuffer &storage) {
  return ConvertBytes(encoding::LocalToUtf8, source, count, storage);
}

std::string_view FromUtf8Bytes(const char *source, std::size_t count, HostBuffer &storage) {
  return ConvertBytes(encoding::Utf8ToLocal, source, count, storage);
}

}  // namespace sealwort
