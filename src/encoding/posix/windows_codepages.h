// The Windows ANSI code pages as kernel32 converts them, from tables made
// under Wine (windows_codepages.inc): so a locale of one of those character
// sets converts as the DLL does in that code page, best-fit mappings and
// default character included, with no iconv and no transliteration.
#pragma once

#include <cstddef>

#include "encoding/converted.h"

namespace sealwort::encoding {

class WindowsCodePage;

// The code page a locale character set selects (CP1250-CP1258,
// WINDOWS-31J, GBK, CP949, BIG5, TIS-620), or null for one left to iconv.
// Its tables are read on first use; throws std::bad_alloc.
const WindowsCodePage *WindowsCodePageFor(const char *charset);
// Whether there are tables for code page `number` (874, 932, ...), and
// the page by its number, or null for another.
bool IsWindowsCodePage(unsigned number);
const WindowsCodePage *WindowsCodePageNumbered(unsigned number);

// Local bytes to UTF-8: a lead byte without a trail that makes a character
// is U+FFFD, as the DLL gives it.
Converted ToUtf8(const WindowsCodePage &page, const char *source, std::size_t count);

// Well-formed UTF-8 to local bytes.
Converted FromWellFormedUtf8(const WindowsCodePage &page, const char *source, std::size_t count);

}  // namespace sealwort::encoding
