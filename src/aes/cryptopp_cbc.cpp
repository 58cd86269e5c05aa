/*
 * Runs CBC through Crypto++ in three forms. The first lets the library's mode object carry the
 * chaining block; the other two hold only an expanded key and update a chaining block the caller
 * passes in, so one key can serve many messages.
 */
#include "aes/cryptopp_cbc.h"

#include <algorithm>
#include <cstring>

namespace sealwort::aes {

CryptoppCbcEncryption::CryptoppCbcEncryption(const unsigned char *key,
                                             const unsigned char (&iv)[kBlockSize])
    : mode_(key, kKeyBlockSize, iv) {}

void CryptoppCbcEncryption::Process(unsigned char *out, const unsigned char *in,
                                    std::size_t length) {
  // A slice's input and output stay in the cache, which keeps long runs at
  // the cipher's speed.
  constexpr std::size_t kSlice = 16 * 1024;
  // Slices end on block edges and mode_ chains across them: 40000 bytes go as 16384, 16384 and
  // 7232.
  for (std::size_t done = 0; done < length; done += kSlice)
    mode_.ProcessData(out + done, in + done, std::min(kSlice, length - done));
}

CryptoppCbcEncryptionKey::CryptoppCbcEncryptionKey(const unsigned char *key)
    : cipher_(key, kKeyBlockSize) {}

void CryptoppCbcEncryptionKey::Process(unsigned char *chain, unsigned char *out,
                                       const unsigned char *in, std::size_t length) const {
  for (std::size_t i = 0; i < length; i += kBlockSize) {
    // The input block is absorbed before the output is written, so `out` may be `in`.
    for (std::size_t j = 0; j < kBlockSize; ++j) chain[j] ^= in[i + j];
    cipher_.ProcessBlock(chain);
    std::memcpy(out + i, chain, kBlockSize);
  }
}

CryptoppCbcDecryption::CryptoppCbcDecryption(const unsigned char *key)
    : cipher_(key, kKeyBlockSize) {}

void CryptoppCbcDecryption::Process(unsigned char *chain, unsigned char *out,
                                    const unsigned char *in, std::size_t length) const {
  // Reads a block unconditionally, so `length` must be at least 16; CbcCipher::Process skips empty
  // runs.
  cipher_.ProcessAndXorBlock(in, chain, out);
  // Each later block is joined with the ciphertext one block back, read from `in`, which must
  // therefore not be overwritten by `out`.
  if (length > kBlockSize)
    cipher_.AdvancedProcessBlocks(in + kBlockSize, in, out + kBlockSize, length - kBlockSize,
                                  CryptoPP::BlockTransformation::BT_AllowParallel);
  std::memcpy(chain, in + length - kBlockSize, kBlockSize);
}

}  // namespace sealwort::aes
