/*
 * Runs CBC over whole blocks, through the AES-NI loops or, when the constructor filled portable_,
 * through Crypto++, and builds and checks the padding of a message's last block. Each Process call
 * continues from the chaining block the previous one left, so calls must follow message order.
 */
#include "aes/cbc_blocks.h"
#include "common/wipe.h"

#include <algorithm>

#include <cstring>

#include "aes/aes_transform.h"

namespace sealwort::aes {

CbcEncryptor::CbcEncryptor(const CryptoPP::SecByteBlock &keyBlock,
                           const unsigned char (&iv)[kBlockSize]) {
  if (AesNiAvailable()) {
    ExpandAesNiKey(keyBlock.data(), key_);
    std::memcpy(chain_, iv, kBlockSize);
  } else {
    portable_.emplace(keyBlock.data(), keyBlock.size(), iv);
  }
}

CbcEncryptor::~CbcEncryptor() {
  Wipe(key_.roundKeys, sizeof key_.roundKeys);
  Wipe(chain_, kBlockSize);
}

void CbcEncryptor::Process(unsigned char *out, const unsigned char *in, std::size_t length) {
  if (length == 0) return;
  if (!portable_) {
    EncryptCbcAesNi(key_, chain_, in, out, length);
    return;
  }
  // A slice's input and output stay in the cache, which keeps long runs at
  // the cipher's speed.
  constexpr std::size_t kSlice = 16 * 1024;
  // The slice is a multiple of 16, so each call gets whole blocks: 40000 bytes run as 16384, 16384
  // and 7232.
  for (std::size_t done = 0; done < length; done += kSlice)
    portable_->ProcessData(out + done, in + done, std::min(kSlice, length - done));
}

CbcDecryptor::CbcDecryptor(const CryptoPP::SecByteBlock &keyBlock,
                           const unsigned char (&iv)[kBlockSize]) {
  std::memcpy(chain_, iv, kBlockSize);
  if (!AesNiAvailable()) {
    portable_.emplace(keyBlock.data(), keyBlock.size());
    return;
  }
  AesNiKey encryption;
  ExpandAesNiKey(keyBlock.data(), encryption);
  InvertAesNiKey(encryption, key_);
  Wipe(encryption.roundKeys, sizeof encryption.roundKeys);
}

CbcDecryptor::~CbcDecryptor() {
  Wipe(key_.roundKeys, sizeof key_.roundKeys);
  Wipe(chain_, kBlockSize);
}

void CbcDecryptor::Process(unsigned char *out, const unsigned char *in, std::size_t length) {
  if (length == 0) return;
  if (!portable_) {
    DecryptCbcAesNi(key_, chain_, in, out, length);
    return;
  }
  // The first block is XORed with chain_, each later one with the ciphertext block before it. For
  // 48 bytes, the second call decrypts bytes 16 to 47 and XORs them with input bytes 0 to 31.
  portable_->ProcessAndXorBlock(in, chain_, out);
  if (length > kBlockSize)
    portable_->AdvancedProcessBlocks(in + kBlockSize, in, out + kBlockSize, length - kBlockSize,
                                     CryptoPP::BlockTransformation::BT_AllowParallel);
  // Read from the input after decryption, so `out` must not have overwritten it.
  std::memcpy(chain_, in + length - kBlockSize, kBlockSize);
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
    // All ones while i lies within the pad count, else zero, so bytes before the padding cannot
    // set bad. A block ending 05 03 03 gives pad 3; at i = 3, 05 ^ 03 is nonzero and the result is
    // 0.
    const unsigned inPadding = 0u - static_cast<unsigned>(i <= pad);
    bad |= inPadding & static_cast<unsigned>(block[kBlockSize - i] ^ pad);
  }
  return bad != 0 ? 0 : pad;
}

void Refuse(const char *why) { throw CryptoPP::InvalidCiphertext(why); }

}  // namespace sealwort::aes
