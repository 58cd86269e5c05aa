#include "aes/aes_transform.h"

#include <cstring>

#include "aes/cbc.h"
#include "aes/padding.h"
#include "common/wipe.h"

namespace sealwort::aes {

namespace {
constexpr unsigned char kKeyFill = 0x80;
}

// The whole block filled first, a fixed size the compiler writes in two
// stores, then the key over it: one copy of a size not known here, not two.
void FillKeyBlock(unsigned char *block, const unsigned char *key, std::size_t keyLength) {
  std::memset(block, kKeyFill, kKeyBlockSize);
  if (keyLength > 0) std::memcpy(block, key, keyLength);
}

CryptoPP::SecByteBlock MakeKeyBlock(const unsigned char *key, std::size_t keyLength) {
  CryptoPP::SecByteBlock block(kKeyBlockSize);
  FillKeyBlock(block.data(), key, keyLength);
  return block;
}

namespace {

// Encrypts `length` bytes of `data` into `out`, which has room for the
// padded length and may be `data` itself.  Inlined, as DecryptUnder is.
inline __attribute__((always_inline)) void EncryptInto(CbcEncryptor &mode,
                                                       const unsigned char *data,
                                                       std::size_t length, unsigned char *out) {
  const std::size_t whole = length / kBlockSize * kBlockSize;
  mode.Process(out, data, whole);
  // The last block: the remaining bytes, then p bytes of value p.
  unsigned char last[kBlockSize];
  const std::size_t rest = length - whole;
  if (rest > 0) std::memcpy(last, data + whole, rest);
  FillPadding(last, rest);
  mode.Process(out + whole, last, kBlockSize);
  Wipe(last, kBlockSize);
}

std::size_t PaddedLength(std::size_t length) {
  return length / kBlockSize * kBlockSize + kBlockSize;
}

}  // namespace

// PKCS #7 is applied here, around the mode's whole blocks, rather than by
// a StreamTransformationFilter: setting up a filter chain per call cost
// more than the cipher for short inputs and needed a copy per stage.
// The mode is made, and so the key expanded, before the result's area is
// allocated, here and in Decrypt: the expansion is a chain of dependent
// steps that the allocation's work then runs beside, where after it the
// chain would start only when the allocation's instructions were issued.
HostBuffer Encrypt(const unsigned char *data, std::size_t length, const unsigned char *keyBlock,
                   const unsigned char (&iv)[kBlockSize]) {
  CbcEncryptor mode(keyBlock, iv);
  // Every byte of the area is ciphertext, so it needs no zero fill.
  HostBuffer out(PaddedLength(length));
  EncryptInto(mode, data, length, out.bytes());
  return out;
}

HostBuffer Encrypt(HostBuffer plain, const unsigned char *keyBlock,
                   const unsigned char (&iv)[kBlockSize]) {
  CbcEncryptor mode(keyBlock, iv);
  const std::size_t length = plain.size();
  plain.resize(PaddedLength(length));
  EncryptInto(mode, plain.bytes(), length, plain.bytes());
  return plain;
}

namespace {

// Inlined into each Decrypt: as a call of its own it was one more frame
// and one more copy of the result on a short decryption's way out.
template <typename Key>
inline __attribute__((always_inline)) std::optional<HostBuffer> DecryptUnder(
    const unsigned char *data, std::size_t length, const Key &key,
    const unsigned char (&iv)[kBlockSize]) {
  if (length == 0 || length % kBlockSize != 0) return std::nullopt;
  CbcDecryptor mode(key, iv);
  // The plaintext is written to a ciphertext-sized area that is handed out
  // as it is; the padding's place is zeroed, so no byte past the plaintext
  // carries anything.
  HostBuffer out(length);
  unsigned char *plain = out.bytes();
  mode.Process(plain, data, length);
  const std::size_t pad = PaddingLength(plain + length - kBlockSize);
  if (pad == 0) {
    Wipe(plain, length);
    return std::nullopt;
  }
  ClearPadding(plain + length - kBlockSize, pad);
  out.resize(length - pad);
  return out;
}

}  // namespace

std::optional<HostBuffer> Decrypt(const unsigned char *data, std::size_t length,
                                  const unsigned char *keyBlock,
                                  const unsigned char (&iv)[kBlockSize]) {
  return DecryptUnder(data, length, keyBlock, iv);
}

std::optional<HostBuffer> Decrypt(const unsigned char *data, std::size_t length,
                                  const PreparedKey &key, const unsigned char (&iv)[kBlockSize]) {
  return DecryptUnder(data, length, key, iv);
}

HostBuffer Encrypt(const unsigned char *data, std::size_t length, const PreparedKey &key,
                   const unsigned char (&iv)[kBlockSize]) {
  CbcEncryptor mode(key, iv);
  HostBuffer out(PaddedLength(length));
  EncryptInto(mode, data, length, out.bytes());
  return out;
}

}  // namespace sealwort::aes
