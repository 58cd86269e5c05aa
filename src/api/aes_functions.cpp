// The four AES functions: the key block, the transform under the build's
// IV, and for the UTF-8 forms the conversion around it.
#include <cstring>
#include <memory>

#include "aes/aes_transform.h"
#include "api/boundary.h"
#include "encoding/codepage.h"
#include "sealwort.h"
#include "sealwort_build_config.h"

namespace sealwort {

namespace {

enum class Text { AsIs, Utf8 };

using Converter = int (*)(const char *, std::int32_t, char **, std::int32_t *);

// The counted conversion as an owned buffer; throws when it fails, so the
// call ends like any other failure of its guarded region.
aes::Output ConvertOrThrow(Converter convert, const unsigned char *data, std::size_t length) {
  char *converted = nullptr;
  std::int32_t count = 0;
  if (!convert(reinterpret_cast<const char *>(data), static_cast<std::int32_t>(length), &converted,
               &count))
    throw std::bad_alloc();
  aes::Output out;
  out.data.reset(converted);
  out.length = static_cast<std::size_t>(count);
  return out;
}

template <typename Transform>
int RunAes(const unsigned char *pData, std::int32_t nDataLen, const unsigned char *pKey,
           std::int32_t nKeyLen, unsigned char **ppOut, std::int32_t *pnOutLen,
           Transform transform) noexcept {
  if (ppOut == nullptr) return 0;
  if (nKeyLen > static_cast<std::int32_t>(aes::kKeyBlockSize)) return 0;
  if (nKeyLen < 0 || nDataLen < 0) return 0;
  return ContainFailures([&] {
    const CryptoPP::SecByteBlock keyBlock =
        aes::MakeKeyBlock(pKey, static_cast<std::size_t>(nKeyLen));
    aes::Output out = transform(pData, static_cast<std::size_t>(nDataLen), keyBlock);
    if (out.length > static_cast<std::size_t>(INT32_MAX)) return false;
    *pnOutLen = static_cast<std::int32_t>(out.length);
    *ppOut = reinterpret_cast<unsigned char *>(out.data.release());
    return true;
  });
}

int Encrypt(const unsigned char *pData, std::int32_t nDataLen, const unsigned char *pKey,
            std::int32_t nKeyLen, unsigned char **ppOut, std::int32_t *pnOutLen, Text text) {
  return RunAes(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen,
                [text](const unsigned char *data, std::size_t length,
                       const CryptoPP::SecByteBlock &keyBlock) {
                  if (text == Text::AsIs)
                    return aes::Encrypt(data, length, keyBlock, config::kAesIv);
                  const aes::Output utf8 = ConvertOrThrow(ToUtf8Bytes, data, length);
                  return aes::Encrypt(utf8.bytes(), utf8.length, keyBlock, config::kAesIv);
                });
}

int Decrypt(const unsigned char *pData, std::int32_t nDataLen, const unsigned char *pKey,
            std::int32_t nKeyLen, unsigned char **ppOut, std::int32_t *pnOutLen, Text text) {
  return RunAes(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen,
                [text](const unsigned char *data, std::size_t length,
                       const CryptoPP::SecByteBlock &keyBlock) {
                  aes::Output plain = aes::Decrypt(data, length, keyBlock, config::kAesIv);
                  if (text == Text::AsIs) return plain;
                  return ConvertOrThrow(FromUtf8Bytes, plain.bytes(), plain.length);
                });
}

}  // namespace

}  // namespace sealwort

using sealwort::Text;

extern "C" {

int SEALWORT_CALL Sealwort_AES_Encrypt(const unsigned char *pData, int32_t nDataLen,
                                       const unsigned char *pKey, int32_t nKeyLen,
                                       unsigned char **ppOut, int32_t *pnOutLen) {
  return sealwort::Encrypt(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen, Text::AsIs);
}

int SEALWORT_CALL Sealwort_AES_Decrypt(const unsigned char *pData, int32_t nDataLen,
                                       const unsigned char *pKey, int32_t nKeyLen,
                                       unsigned char **ppOut, int32_t *pnOutLen) {
  return sealwort::Decrypt(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen, Text::AsIs);
}

int SEALWORT_CALL Sealwort_AES_EncryptWithUTF8(const unsigned char *pData, int32_t nDataLen,
                                               const unsigned char *pKey, int32_t nKeyLen,
                                               unsigned char **ppOut, int32_t *pnOutLen) {
  return sealwort::Encrypt(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen, Text::Utf8);
}

int SEALWORT_CALL Sealwort_AES_DecryptWithUTF8(const unsigned char *pData, int32_t nDataLen,
                                               const unsigned char *pKey, int32_t nKeyLen,
                                               unsigned char **ppOut, int32_t *pnOutLen) {
  return sealwort::Decrypt(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen, Text::Utf8);
}

void SEALWORT_CALL Sealwort_FreeBuffer(void *pBuffer) {
  // Every result buffer is made with new char[].
  delete[] static_cast<char *>(pBuffer);
}

}  // extern "C"
