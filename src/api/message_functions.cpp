// The eight message functions: one-time initialization, message key, one
// cipher pass, the optional UTF-8 conversion, and the copy-out.
#include <cstring>
#include <string>

#include "api/boundary.h"
#include "api/library.h"
#include "common/host_buffer.h"
#include "common/wipe.h"
#include "encoding/codepage.h"
#include "sealwort.h"

namespace sealwort {

namespace {

// Without `withPassword` the message key comes from the default passphrase.
int RunMessage(const char *password, bool withPassword, const char *pszMessage, char **ppszResult,
               Direction direction, Text text) noexcept {
  if (ppszResult == nullptr) return 0;
  return ContainFailures([&] {
    if (!EnsureInitialized(g_engine, g_defaultMessageKey)) return false;
    const char *message = pszMessage;
    std::string utf8Message;
    if (direction == Direction::Encrypt && text == Text::Utf8) {
      utf8Message = encoding::ToUtf8(pszMessage);
      message = utf8Message.c_str();
    }
    std::string passwordKey;
    // The message key opens every message of the password: wiped like it.
    const WipedOnExit wipe(passwordKey);
    if (withPassword && g_engine.MakeMessageKey(password, passwordKey) != kOk) return false;
    const char *messageKey = withPassword ? passwordKey.c_str() : g_defaultMessageKey.messageKey;
    std::string result;
    const Status status = direction == Direction::Encrypt
                              ? g_engine.EncryptString(messageKey, message, result)
                              : g_engine.DecryptString(messageKey, message, result);
    if (status != kOk) return false;
    if (direction == Direction::Decrypt && text == Text::Utf8)
      result = encoding::FromUtf8(result.c_str());
    HostBuffer copy(result.size() + 1);
    std::memcpy(copy.data(), result.c_str(), result.size() + 1);
    *ppszResult = copy.release();
    return true;
  });
}

}  // namespace

}  // namespace sealwort

using sealwort::Direction;
using sealwort::RunMessage;
using sealwort::Text;

extern "C" {

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_EncryptMessage(const char *pszMessage,
                                                         char **ppszResult) {
  return RunMessage(nullptr, false, pszMessage, ppszResult, Direction::Encrypt, Text::AsIs);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_DecryptMessage(const char *pszMessage,
                                                         char **ppszResult) {
  return RunMessage(nullptr, false, pszMessage, ppszResult, Direction::Decrypt, Text::AsIs);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_EncryptMessageWithPassword(const char *pszPassword,
                                                                     const char *pszMessage,
                                                                     char **ppszResult) {
  return RunMessage(pszPassword, true, pszMessage, ppszResult, Direction::Encrypt, Text::AsIs);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_DecryptMessageWithPassword(const char *pszPassword,
                                                                     const char *pszMessage,
                                                                     char **ppszResult) {
  return RunMessage(pszPassword, true, pszMessage, ppszResult, Direction::Decrypt, Text::AsIs);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_EncryptMessageWithUTF8(const char *pszMessage,
                                                                 char **ppszResult) {
  return RunMessage(nullptr, false, pszMessage, ppszResult, Direction::Encrypt, Text::Utf8);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_DecryptMessageWithUTF8(const char *pszMessage,
                                                                 char **ppszResult) {
  return RunMessage(nullptr, false, pszMessage, ppszResult, Direction::Decrypt, Text::Utf8);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_EncryptMessageWithPasswordAndUTF8(const char *pszPassword,
                                                                            const char *pszMessage,
                                                                            char **ppszResult) {
  return RunMessage(pszPassword, true, pszMessage, ppszResult, Direction::Encrypt, Text::Utf8);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_DecryptMessageWithPasswordAndUTF8(const char *pszPassword,
                                                                            const char *pszMessage,
                                                                            char **ppszResult) {
  return RunMessage(pszPassword, true, pszMessage, ppszResult, Direction::Decrypt, Text::Utf8);
}

}  // extern "C"
