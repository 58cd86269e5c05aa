// What tells text from bytes in the command's inputs and outputs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sealwort::cli {

// Control bytes other than TAB, CR and LF: what text does not hold and a
// terminal may act on.
bool HasControlBytes(const unsigned char *data, std::size_t length);

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const unsigned char *data, std::size_t length);

// The character set the library converts from and to, as it chooses it:
// the locale's, with the plain ASCII of the "C" locale taken as UTF-8.
std::string LocaleCharset();

// Where the first byte that is not valid text in that character set
// stands, or nothing when all of it is.
std::optional<std::size_t> FirstInvalidInLocale(const unsigned char *data, std::size_t length);

// Where, in valid UTF-8, the first character stands that the locale's
// character set cannot represent (the library would transliterate it), or
// nothing when it has them all.
std::optional<std::size_t> FirstUnrepresentableInLocale(const unsigned char *utf8,
                                                        std::size_t length);

}  // namespace sealwort::cli
