#include "encoding/codepage.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"

namespace sealwort {

namespace p = platform;
// The platform's constants, which are macros on Windows.
using namespace platform;

namespace {

p::UINT LocalCodePage() { return p::AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// Converts `count` bytes (count > 0) from code page `from` to code page `to`
// into a new[] buffer; false when the platform fails (out of memory).
bool Convert(p::UINT from, p::UINT to, const char *source, int count, std::unique_ptr<char[]> &out,
             int &outCount) {
  const int units = p::MultiByteToWideChar(from, 0, source, count, nullptr, 0);
  if (units <= 0) return false;
  std::unique_ptr<p::WCHAR[]> wide(new (std::nothrow) p::WCHAR[units]);
  if (!wide || p::MultiByteToWideChar(from, 0, source, count, wide.get(), units) != units)
    return false;
  const int bytes = p::WideCharToMultiByte(to, 0, wide.get(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::unique_ptr<char[]> target(new (std::nothrow) char[bytes]);
  if (!target || p::WideCharToMultiByte(to, 0, wide.get(), units, target.get(), bytes, nullptr,
                                        nullptr) != bytes)
    return false;
  out = std::move(target);
  outCount = bytes;
  return true;
}

int ConvertBytes(p::UINT from, p::UINT to, const char *source, std::int32_t count, char **out,
                 std::int32_t *outCount) {
  if (count < 0 || (source == nullptr && count > 0) || out == nullptr || outCount == nullptr)
    return 0;
  std::unique_ptr<char[]> buffer;
  int converted = 0;
  if (count == 0) {
    // The platform treats an empty range as an error; its conversion is empty.
    buffer.reset(new (std::nothrow) char[0]);
    if (!buffer) return 0;
  } else if (!Convert(from, to, source, count, buffer, converted)) {
    return 0;
  }
  *out = buffer.release();
  *outCount = converted;
  return 1;
}

bool ConvertString(p::UINT from, p::UINT to, const char *source, std::string &result) {
  const std::size_t length = source == nullptr ? 0 : std::strlen(source);
  if (length == 0) {
    result.clear();
    return true;
  }
  if (length > static_cast<std::size_t>(INT32_MAX)) return false;
  std::unique_ptr<char[]> buffer;
  int converted = 0;
  if (!Convert(from, to, source, static_cast<int>(length), buffer, converted)) return false;
  // A zero byte can come out only from a zero going in; there is none.
  try {
    result.assign(buffer.get(), converted);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

bool ToUtf8(const char *source, std::string &result) {
  return ConvertString(LocalCodePage(), CP_UTF8, source, result);
}

bool FromUtf8(const char *source, std::string &result) {
  return ConvertString(CP_UTF8, LocalCodePage(), source, result);
}

int ToUtf8Bytes(const char *source, std::int32_t count, char **out, std::int32_t *outCount) {
  return ConvertBytes(LocalCodePage(), CP_UTF8, source, count, out, outCount);
}

int FromUtf8Bytes(const char *source, std::int32_t count, char **out, std::int32_t *outCount) {
  return ConvertBytes(CP_UTF8, LocalCodePage(), source, count, out, outCount);
}

}  // namespace sealwort
