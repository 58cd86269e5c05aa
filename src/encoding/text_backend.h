// The conversions between the local code page and UTF-8 that the text
// functions are written over.  On Windows the local code page is ANSI while
// the process's file functions use ANSI, else OEM, converted through
// kernel32; elsewhere it is the character set of the calling thread's
// LC_CTYPE locale (UTF-8 for a plain ASCII one, as in the "C" locale),
// converted through the tables recorded from kernel32 where that set is a
// Windows ANSI code page (posix/windows_codepages.h), else with iconv.
//
// Content never fails: each maximal invalid subsequence of UTF-8 becomes one
// U+FFFD, an invalid local byte U+FFFD, a lead byte without a trail that
// makes a character with it U+FFFD (the byte after it kept), a character
// outside the BMP that the target lacks one default character per UTF-16
// unit ("??"), and any other character the target lacks its best-fit
// equivalent or the default character (through iconv: its
// transliteration, or one '?' where it has none or it is nothing, so no
// character is ever dropped).  Running out of memory
// throws std::bad_alloc; a character set the platform does not convert,
// ConversionFailure.
#pragma once

#include <cstddef>

#include "encoding/converted.h"

namespace sealwort::encoding {

// `count` bytes (0 < count) converted, or the source itself where it is its
// own conversion (valid UTF-8 in a UTF-8 locale).
Converted LocalToUtf8(const char *source, std::size_t count);
Converted Utf8ToLocal(const char *source, std::size_t count);

}  // namespace sealwort::encoding
