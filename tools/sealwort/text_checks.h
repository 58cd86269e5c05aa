// What tells text from bytes in the command's outputs.
#pragma once

#include <cstddef>

namespace sealwort::cli {

// Control bytes other than TAB, CR and LF: what text does not hold and a
// terminal may act on.
bool HasControlBytes(const unsigned char *data, std::size_t length);

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const unsigned char *data, std::size_t length);

}  // namespace sealwort::cli
