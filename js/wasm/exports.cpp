// What the JavaScript module needs of the core beside the library's own
// functions: the code pages it has tables for and conversions in one the
// caller names (JavaScript has no locale code page), the message check,
// the header's limits, and the AES key block and IV for a platform cipher
// (node:crypto), so that the module keeps no copy of the check, the
// limits or the AES parameters.
#include <cstdint>
#include <cstring>

#include "aes/aes_transform.h"
#include "api/boundary.h"
#include "common/host_buffer.h"
#include "encoding/converted.h"
#include "encoding/posix/windows_codepages.h"
#include "message/message_check.h"
#include "sealwort.h"
#include "sealwort_build_config.h"

namespace sealwort {

namespace {

constexpr unsigned kUtf8Page = 65001;

enum Outcome : int { kFailed = 0, kConverted = 1, kUnchanged = 2, kNoSuchPage = -1 };

int Hand(encoding::Converted converted, char **out, int32_t *outLength) {
  if (!converted.owns()) return kUnchanged;
  HostBuffer bytes = converted.take();
  *outLength = static_cast<int32_t>(bytes.size());
  *out = bytes.release();
  return kConverted;
}

template <typename Convert>
int Run(int32_t page, const char *source, int32_t count, char **out, int32_t *outLength,
        Convert convert) noexcept {
  if (out == nullptr || outLength == nullptr || count < 0 || (source == nullptr && count > 0))
    return kFailed;
  int outcome = kFailed;
  api::ContainFailures([&] {
    const auto n = static_cast<std::size_t>(count);
    if (page == kUtf8Page) {
      outcome = Hand(encoding::WellFormedUtf8(source, n), out, outLength);
      return kOk;
    }
    const encoding::WindowsCodePage *table =
        page > 0 ? encoding::WindowsCodePageNumbered(static_cast<unsigned>(page)) : nullptr;
    outcome = table == nullptr ? kNoSuchPage : Hand(convert(*table, source, n), out, outLength);
    return kOk;
  });
  return outcome;
}

}  // namespace

}  // namespace sealwort

extern "C" {

// Text of `page` (65001: UTF-8) as well-formed UTF-8.  1: *out is a new
// buffer of *outLength bytes (Sealwort_FreeBuffer releases it); 2: the
// source is its own conversion; 0: out of memory; -1: no such page.
int SealwortJs_ToUtf8(int32_t page, const char *source, int32_t count, char **out,
                      int32_t *outLength) {
  return sealwort::Run(page, source, count, out, outLength,
                       [](const auto &table, const char *s, std::size_t n) {
                         return sealwort::encoding::ToUtf8(table, s, n);
                       });
}

// UTF-8 as text of `page`, with the results of SealwortJs_ToUtf8.
int SealwortJs_FromUtf8(int32_t page, const char *source, int32_t count, char **out,
                        int32_t *outLength) {
  return sealwort::Run(
      page, source, count, out, outLength, [](const auto &table, const char *s, std::size_t n) {
        const sealwort::encoding::Converted utf8 = sealwort::encoding::WellFormedUtf8(s, n);
        return sealwort::encoding::FromWellFormedUtf8(table, utf8.view().data(),
                                                      utf8.view().size());
      });
}

// Whether the library has tables for code page `page`.
int SealwortJs_HasCodePage(int32_t page) {
  return page > 0 && sealwort::encoding::IsWindowsCodePage(static_cast<unsigned>(page)) ? 1 : 0;
}

// Whether `decrypted` bytes are what the right password makes of the
// zero-terminated `ciphertext`, as far as the format can tell.
int SealwortJs_EndsAtTerminator(const char *ciphertext, uint32_t decrypted) {
  return sealwort::message::EndsAtTerminator(ciphertext, decrypted) ? 1 : 0;
}

// The header's limits, in the order the module reads them.
void SealwortJs_Limits(int32_t *limits) {
  limits[0] = SEALWORT_MAX_KEY_LENGTH;
  limits[1] = SEALWORT_AES_MAX_PLAINTEXT;
  limits[2] = SEALWORT_MAX_MESSAGE_LENGTH;
}

// The key block of `keyLength` (0 to 32) key bytes and the build's IV: the
// 48 bytes of AES-256-CBC parameters the library encrypts with, into `out`.
void SealwortJs_AesParameters(const unsigned char *key, int32_t keyLength, unsigned char *out) {
  const CryptoPP::SecByteBlock block =
      sealwort::aes::MakeKeyBlock(key, static_cast<std::size_t>(keyLength));
  std::memcpy(out, block.data(), block.size());
  std::memcpy(out + block.size(), sealwort::config::kAesIv, sizeof sealwort::config::kAesIv);
}

}  // extern "C"
