#include "aes/padding.h"

#include <cstring>

namespace sealwort::aes {

void FillPadding(unsigned char *block, std::size_t rest) {
  std::memset(block + rest, static_cast<int>(kBlockSize - rest), kBlockSize - rest);
}

std::size_t PaddingLength(const unsigned char *block) {
  // The whole block is inspected whatever the pad count, so the time taken
  // does not tell where a padding went wrong.
  const unsigned char pad = block[kBlockSize - 1];
  unsigned bad = (pad == 0) | (pad > kBlockSize);
  for (std::size_t i = 1; i <= kBlockSize; ++i) {
    const unsigned inPadding = 0u - static_cast<unsigned>(i <= pad);
    bad |= inPadding & static_cast<unsigned>(block[kBlockSize - i] ^ pad);
  }
  return bad != 0 ? 0 : pad;
}

}  // namespace sealwort::aes
