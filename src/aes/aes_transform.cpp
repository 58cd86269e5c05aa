#include "aes/aes_transform.h"

#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sealwort::aes {

namespace {

using CbcEncryption = CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Encryption,
                                                                     CryptoPP::CBC_Encryption>;
using CbcDecryption = CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Decryption,
                                                                     CryptoPP::CBC_Decryption>;

constexpr unsigned char kKeyFill = 0x80;

// PKCS #7 is applied here, around the mode's whole blocks, rather than by
// a StreamTransformationFilter: setting up a filter chain per call cost
// more than the cipher for short inputs and needed a copy per stage.

[[noreturn]] void Refuse(const char *why) { throw CryptoPP::InvalidCiphertext(why); }

// Runs the mode over whole blocks a slice at a time: what a slice reads and
// writes stays in the cache, which keeps long inputs at the cipher's speed.
void ProcessBlocks(CryptoPP::StreamTransformation &mode, unsigned char *out,
                   const unsigned char *in, std::size_t length) {
  constexpr std::size_t kSlice = 16 * 1024;
  for (std::size_t done = 0; done < length; done += kSlice)
    mode.ProcessData(out + done, in + done, std::min(kSlice, length - done));
}

}  // namespace

CryptoPP::SecByteBlock MakeKeyBlock(const unsigned char *key, std::size_t keyLength) {
  CryptoPP::SecByteBlock block(kKeyBlockSize);
  if (keyLength > 0) std::memcpy(block.data(), key, keyLength);
  std::memset(block.data() + keyLength, kKeyFill, kKeyBlockSize - keyLength);
  return block;
}

Output Encrypt(const unsigned char *data, std::size_t length,
               const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]) {
  if (length > static_cast<std::size_t>(kMaxPlaintext))
    throw std::length_error("the ciphertext length would not fit a signed 32-bit count");
  CbcEncryption mode(keyBlock.data(), keyBlock.size(), iv);
  Output out;
  const std::size_t whole = length / kBlockSize * kBlockSize;
  out.length = whole + kBlockSize;
  // Every byte of the area is ciphertext, so it needs no zero fill.
  out.data.reset(new char[out.length]);
  ProcessBlocks(mode, out.bytes(), data, whole);
  // The last block: the remaining bytes, then p bytes of value p.
  unsigned char last[kBlockSize];
  const std::size_t rest = length - whole;
  if (rest > 0) std::memcpy(last, data + whole, rest);
  std::memset(last + rest, static_cast<int>(kBlockSize - rest), kBlockSize - rest);
  mode.ProcessData(out.bytes() + whole, last, kBlockSize);
  std::memset(last, 0, sizeof last);
  return out;
}

Output Decrypt(const unsigned char *data, std::size_t length,
               const CryptoPP::SecByteBlock &keyBlock, const unsigned char (&iv)[kBlockSize]) {
  if (length == 0 || length % kBlockSize != 0)
    Refuse("ciphertext length is not a positive multiple of 16");
  CbcDecryption mode(keyBlock.data(), keyBlock.size(), iv);
  // The plaintext is written to a ciphertext-sized area that is handed out
  // as it is; the padding's place is zeroed, so no byte past the plaintext
  // carries anything.
  Output out;
  out.data.reset(new char[length]);
  unsigned char *plain = out.bytes();
  ProcessBlocks(mode, plain, data, length);
  // The whole last block is inspected whatever the pad count, so the
  // time taken does not tell where a padding went wrong.
  const unsigned char pad = plain[length - 1];
  unsigned bad = (pad == 0) | (pad > kBlockSize);
  for (std::size_t i = 1; i <= kBlockSize; ++i) {
    const unsigned inPadding = 0u - static_cast<unsigned>(i <= pad);
    bad |= inPadding & static_cast<unsigned>(plain[length - i] ^ pad);
  }
  if (bad != 0) {
    std::memset(plain, 0, length);
    Refuse("invalid PKCS #7 block padding");
  }
  std::memset(plain + length - pad, 0, pad);
  out.length = length - pad;
  return out;
}

}  // namespace sealwort::aes
