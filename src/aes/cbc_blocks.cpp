#include "aes/cbc_blocks.h"

#include <algorithm>
#include <cstring>

#include "aes/aes_transform.h"

namespace sealwort::aes {

// A slice's input and output stay in the cache, which keeps long runs at
// the cipher's speed.
void ProcessBlocks(CryptoPP::StreamTransformation &mode, unsigned char *out,
                   const unsigned char *in, std::size_t length) {
  constexpr std::size_t kSlice = 16 * 1024;
  for (std::size_t done = 0; done < length; done += kSlice)
    mode.ProcessData(out + done, in + done, std::min(kSlice, length - done));
}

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

void Refuse(const char *why) { throw CryptoPP::InvalidCiphertext(why); }

}  // namespace sealwort::aes
