// The four AES functions: the key block, the transform under the build's
// IV, and for the UTF-8 forms the conversion around it.
#include <optional>

#include "aes/aes_transform.h"
#include "api/boundary.h"
#include "common/host_buffer.h"
#include "encoding/codepage.h"
#include "sealwort.h"
#include "sealwort_build_config.h"

namespace sealwort::api {

namespace {

// Takes the length that will really be encrypted: for the UTF-8 entries that is the converted
// size, which can differ from the caller's nDataLen.
bool FitsOneShot(std::size_t length) {
  return length <= static_cast<std::size_t>(aes::kMaxPlaintext);
}

// The result, or nothing where the input is refused: a plaintext past
// kMaxPlaintext, a ciphertext that does not decrypt.  The direction and
// the text are the entry's own, so each entry has only its own steps.
template <Direction kDirection, Text kText>
std::optional<HostBuffer> Transform(const unsigned char *data, std::size_t length,
                                    const unsigned char *keyBlock) {
  if constexpr (kDirection == Direction::Encrypt) {
    if constexpr (kText == Text::AsIs) {
      if (!FitsOneShot(length)) return std::nullopt;
      return aes::Encrypt(data, length, keyBlock, config::kAesIv);
    } else {
      encoding::Converted utf8 =
          encoding::ToUtf8Bytes(reinterpret_cast<const char *>(data), length);
      // Checked after the conversion, which can lengthen a text: a Chinese character of two bytes
      // in GBK takes three in UTF-8.
      if (!FitsOneShot(utf8.view().size())) return std::nullopt;
      // A converted text is encrypted in its own buffer.
      if (utf8.owns()) return aes::Encrypt(utf8.take(), keyBlock, config::kAesIv);
      // Nothing was converted, so the caller's bytes already are the text to encrypt.
      return aes::Encrypt(data, length, keyBlock, config::kAesIv);
    }
  } else {
    std::optional<HostBuffer> plain = aes::Decrypt(data, length, keyBlock, config::kAesIv);
    if constexpr (kText == Text::AsIs) {
      return plain;
    } else {
      // A refused ciphertext has to leave here, since the conversion below dereferences the
      // optional.
      if (!plain) return plain;
      // When `local` owns no buffer the text needed no change, and the plaintext goes back in the
      // buffer it was decrypted into.
      encoding::Converted local = encoding::FromUtf8Bytes(plain->data(), plain->size());
      if (local.owns()) return local.take();
      return plain;
    }
  }
}

// The outputs are assigned only after the last check, so a refused call leaves *ppOut and
// *pnOutLen as they were.
template <Direction kDirection, Text kText>
int RunAes(const unsigned char *pData, std::int32_t nDataLen, const unsigned char *pKey,
           std::int32_t nKeyLen, unsigned char **ppOut, std::int32_t *pnOutLen) noexcept {
  if (ppOut == nullptr || pnOutLen == nullptr) return 0;
  // Negative lengths must stop here: the casts below would turn -1 into the largest std::size_t.
  if (nKeyLen < 0 || nKeyLen > static_cast<std::int32_t>(aes::kKeyBlockSize) || nDataLen < 0)
    return 0;
  // A null pointer is accepted together with a length of 0, so empty data and an empty key both
  // pass.
  if ((pData == nullptr && nDataLen > 0) || (pKey == nullptr && nKeyLen > 0)) return 0;
  return ContainFailures([&] {
    // Lives until the lambda returns, because Transform reads the key through the bare pointer
    // from data().
    const aes::KeyBlock keyBlock(pKey, static_cast<std::size_t>(nKeyLen));
    std::optional<HostBuffer> out =
        Transform<kDirection, kText>(pData, static_cast<std::size_t>(nDataLen), keyBlock.data());
    // The host's count is an int32_t, so a result above 2147483647 bytes fails instead of
    // wrapping. Until release() below, `out` still holds the area and the host has been given
    // nothing.
    if (!out || out->size() > static_cast<std::size_t>(INT32_MAX)) return kFail;
    *pnOutLen = static_cast<std::int32_t>(out->size());
    *ppOut = reinterpret_cast<unsigned char *>(out->release());
    return kOk;
  });
}

}  // namespace

}  // namespace sealwort::api

using sealwort::api::Direction;
using sealwort::api::RunAes;
using sealwort::api::Text;

extern "C" {

// After a return of 1 the host holds *ppOut and gives it back through Sealwort_FreeBuffer.
SEALWORT_ENTRY int SEALWORT_CALL Sealwort_AES_Encrypt(const unsigned char *pData, int32_t nDataLen,
                                                      const unsigned char *pKey, int32_t nKeyLen,
                                                      unsigned char **ppOut, int32_t *pnOutLen) {
  return RunAes<Direction::Encrypt, Text::AsIs>(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen);
}

// A ciphertext that does not decrypt returns 0, the same as a bad argument or an exception.
SEALWORT_ENTRY int SEALWORT_CALL Sealwort_AES_Decrypt(const unsigned char *pData, int32_t nDataLen,
                                                      const unsigned char *pKey, int32_t nKeyLen,
                                                      unsigned char **ppOut, int32_t *pnOutLen) {
  return RunAes<Direction::Decrypt, Text::AsIs>(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_AES_EncryptWithUTF8(
    const unsigned char *pData, int32_t nDataLen, const unsigned char *pKey, int32_t nKeyLen,
    unsigned char **ppOut, int32_t *pnOutLen) {
  return RunAes<Direction::Encrypt, Text::Utf8>(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen);
}

// *pnOutLen counts the bytes after the conversion back to the local code page, not those that were
// decrypted.
SEALWORT_ENTRY int SEALWORT_CALL Sealwort_AES_DecryptWithUTF8(
    const unsigned char *pData, int32_t nDataLen, const unsigned char *pKey, int32_t nKeyLen,
    unsigned char **ppOut, int32_t *pnOutLen) {
  return RunAes<Direction::Decrypt, Text::Utf8>(pData, nDataLen, pKey, nKeyLen, ppOut, pnOutLen);
}

}  // extern "C"
