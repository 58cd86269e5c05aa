// Where the first ill-formed UTF-8 sequence starts: utf8::FirstInvalid's
// answer, found 32 bytes at a time with AVX2 where the CPU has it (chosen
// once for the process), so that text of any script is checked at memory
// speed; where it finds a fault, or past the last whole 32 bytes,
// FirstInvalid itself gives the place.
#pragma once

#include <cstddef>

namespace sealwort::encoding::utf8 {

std::size_t FirstInvalidFast(const unsigned char *s, std::size_t count);

// The AVX2 check alone, and whether this CPU runs it: for tests.
bool Avx2ValidatorAvailable();
std::size_t FirstInvalidAvx2(const unsigned char *s, std::size_t count);

}  // namespace sealwort::encoding::utf8
