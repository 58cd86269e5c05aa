// Conversions between the local code page and UTF-8, through UTF-16.
//
// The local code page is chosen afresh on every call (on Windows: ANSI while
// the process's file functions use ANSI, else OEM; elsewhere: the calling
// thread's LC_CTYPE character set).  Content never fails a conversion:
// invalid source bytes become U+FFFD and characters the target lacks become
// a best-fit equivalent or a default character.  Only running out of memory
// (or a count outside the contract) fails.
#pragma once

#include <cstdint>
#include <string>

namespace sealwort {

// String forms: `source` up to its first zero byte.  Return false, with
// `result` untouched, only when memory runs out.
bool ToUtf8(const char *source, std::string &result);
bool FromUtf8(const char *source, std::string &result);

// Counted forms: exactly `count` bytes, zero bytes included; no terminator
// is added.  On success *out is a new[] buffer of *outCount bytes (possibly
// zero) owned by the caller, and the result is 1.  A negative count, a null
// source with a count above 0, null out-pointers or running out of memory
// give 0 with *out and *outCount untouched.
int ToUtf8Bytes(const char *source, std::int32_t count, char **out, std::int32_t *outCount);
int FromUtf8Bytes(const char *source, std::int32_t count, char **out, std::int32_t *outCount);

}  // namespace sealwort
