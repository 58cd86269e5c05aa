// Conversions between the local code page and UTF-8 (text_backend.h says
// which code page and how content is substituted).  Each throws
// std::bad_alloc when memory runs out, which is their only failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/host_buffer.h"

namespace sealwort {

// String forms: `source` up to its first zero byte; null is empty.
std::string ToUtf8(const char *source);
std::string FromUtf8(const char *source);

// Counted forms: exactly `count` bytes, zero bytes included; no terminator
// is added.  The result lies in `storage`, or is the source itself where
// that is its own conversion (valid UTF-8 in a UTF-8 locale), so that such
// text is not copied.
std::string_view ToUtf8Bytes(const char *source, std::size_t count, HostBuffer &storage);
std::string_view FromUtf8Bytes(const char *source, std::size_t count, HostBuffer &storage);

}  // namespace sealwort
