// PKCS #7 padding of the last block.
#pragma once

#include <cstddef>

#include "aes/block.h"

namespace sealwort::aes {

// Completes a last block holding `rest` (0 to 15) plaintext bytes with
// kBlockSize - rest bytes of that value.
void FillPadding(unsigned char *block, std::size_t rest);

// The pad count of a decrypted last block, or 0 when its padding is not
// valid PKCS #7.  Takes the same time whatever the block holds.
std::size_t PaddingLength(const unsigned char *block);

// Zeroes the last `pad` (1 to kBlockSize) bytes of a block.
void ClearPadding(unsigned char *block, std::size_t pad);

}  // namespace sealwort::aes
