#include "aes/aes_transform.h"

#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>

#include <cstring>

namespace sealwort::aes {

namespace {

using CbcEncryption =
    CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Encryption,
                                                   CryptoPP::CBC_Encryption>;
using CbcDecryption =
    CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Decryption,
                                                   CryptoPP::CBC_Decryption>;

constexpr unsigned char kKeyFill = 0x80;

// Pumps the whole input through the mode with PKCS #7 padding into `area`,
// whose capacity the caller sized, and returns the bytes delivered.  The
// sink and the filter live here; each stage reaches the next through a
// Redirector, the only thing a stage owns, so a failed allocation anywhere
// in the chain leaves nothing behind.
std::size_t Pump(CryptoPP::StreamTransformation &mode, const unsigned char *data,
                 std::size_t length, unsigned char *area, std::size_t capacity) {
  CryptoPP::ArraySink sink(area, capacity);
  CryptoPP::StreamTransformationFilter filter(mode, new CryptoPP::Redirector(sink),
                                              CryptoPP::StreamTransformationFilter::PKCS_PADDING);
  CryptoPP::StringSource source(data, length, true, new CryptoPP::Redirector(filter));
  return static_cast<std::size_t>(sink.TotalPutLength());
}

}  // namespace

CryptoPP::SecByteBlock MakeKeyBlock(const unsigned char *key, std::size_t keyLength) {
  CryptoPP::SecByteBlock block(kKeyBlockSize);
  if (keyLength > 0) std::memcpy(block.data(), key, keyLength);
  std::memset(block.data() + keyLength, kKeyFill, kKeyBlockSize - keyLength);
  return block;
}

Output Encrypt(const unsigned char *data, std::size_t length, const CryptoPP::SecByteBlock &keyBlock,
               const unsigned char (&iv)[kBlockSize]) {
  CbcEncryption mode(keyBlock.data(), keyBlock.size(), iv);
  Output out;
  out.length = kBlockSize * (length / kBlockSize + 1);
  // Every byte of the area is ciphertext, so it needs no zero fill.
  out.data.reset(new char[out.length]);
  if (Pump(mode, data, length, out.bytes(), out.length) != out.length)
    throw CryptoPP::InvalidCiphertext("short ciphertext");
  return out;
}

Output Decrypt(const unsigned char *data, std::size_t length, const CryptoPP::SecByteBlock &keyBlock,
               const unsigned char (&iv)[kBlockSize]) {
  CbcDecryption mode(keyBlock.data(), keyBlock.size(), iv);
  Output out;
  // The plaintext is written to the front of a ciphertext-sized area that
  // is handed out as it is; only the padding's place is zeroed, so no
  // uninitialized byte reaches the caller.
  out.data.reset(new char[length]);
  out.length = Pump(mode, data, length, out.bytes(), length);
  std::memset(out.bytes() + out.length, 0, length - out.length);
  return out;
}

}  // namespace sealwort::aes
