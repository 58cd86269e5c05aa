// Conversions between the local code page and UTF-8 (text_backend.h says
// which code page and how content is substituted).  They throw
// std::bad_alloc when memory runs out and ConversionFailure when the
// platform cannot convert the local character set at all.
#pragma once

#include <cstddef>

#include "encoding/converted.h"

namespace sealwort::encoding {

// String forms: `source` up to its first zero byte; null is empty.  A zero
// byte follows the view: the source's own where it is its own conversion,
// else one after the bytes of its own.
Converted ToUtf8(const char *source);
Converted FromUtf8(const char *source);

// Counted forms: exactly `count` bytes, zero bytes included; no terminator
// is added.
Converted ToUtf8Bytes(const char *source, std::size_t count);
Converted FromUtf8Bytes(const char *source, std::size_t count);

}  // namespace sealwort::encoding
