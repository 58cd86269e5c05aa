// The eight message functions: one-time initialization, message key, one
// cipher pass into the host's buffer, and the optional UTF-8 conversion.
#include <optional>
#include <string>

#include "api/boundary.h"
#include "api/library.h"
#include "common/host_buffer.h"
#include "common/wipe.h"
#include "encoding/codepage.h"
#include "sealwort.h"

namespace sealwort::api {

namespace {

// Without `withPassword` the message key comes from the default passphrase.
int RunMessage(const char *password, bool withPassword, const char *pszMessage, char **ppszResult,
               Direction direction, Text text) noexcept {
  // Checked first because the last step stores through it. That store happens only on success, so
  // a failed call leaves *ppszResult as it was.
  if (ppszResult == nullptr) return 0;
  return ContainFailures([&] {
    // Needed with a password too: besides the default key it makes g_engine ready, which both
    // kinds of call use. A failure here therefore fails password calls as well.
    if (const Status status = EnsureInitialized(); status != kOk) return status;
    // Text already in UTF-8 is read where it is.
    const char *message = pszMessage;
    // Declared outside the `if` because `message` may point into it until the cipher pass has
    // ended.
    std::optional<encoding::Converted> utf8Message;
    if (direction == Direction::Encrypt && text == Text::Utf8)
      message = utf8Message.emplace(encoding::ToUtf8(pszMessage)).view().data();
    // The engine writes the host's buffer itself, and a conversion's own
    // bytes are handed over as they are.
    HostBuffer result;
    // Generic in the key, so one body serves both the password key's C string and whatever type
    // g_defaultMessageKey.key() returns.
    const auto pass = [&](const auto &key) {
      return direction == Direction::Encrypt ? g_engine.EncryptString(key, message, result)
                                             : g_engine.DecryptString(key, message, result);
    };
    Status status = kOk;
    if (withPassword) {
      // Must be declared before `wipe`: locals are destroyed in reverse order, so the wipe runs
      // while the string still exists. The block also ends before the UTF-8 conversion, which
      // therefore runs with this key already gone.
      std::string passwordKey;
      // The message key opens every message of the password: wiped like it.
      const WipedOnExit wipe(passwordKey);
      status = g_engine.MakeMessageKey(password, passwordKey);
      // A key that could not be made is not used; its status falls through to the check after both
      // branches.
      if (status == kOk) status = pass(passwordKey.c_str());
    } else {
      // EnsureInitialized has returned kOk by now, so this key is ready.
      status = pass(g_defaultMessageKey.key());
    }
    // Has to come before the conversion, which reads `result` as finished text.
    if (status != kOk) return status;
    if (direction == Direction::Decrypt && text == Text::Utf8) {
      // `local` is made from the bytes of `result`, so `result` is replaced only once the
      // conversion is complete, and only if that produced a buffer of its own. Otherwise the
      // decrypted text is handed over unchanged.
      encoding::Converted local = encoding::FromUtf8(result.data());
      if (local.owns()) result = local.take();
    }
    *ppszResult = result.release();
    return kOk;
  });
}

}  // namespace

}  // namespace sealwort::api

using sealwort::api::Direction;
using sealwort::api::RunMessage;
using sealwort::api::Text;

extern "C" {

// On 1 the host holds *ppszResult and releases it with Sealwort_FreeBuffer; on 0 there is nothing
// to release.
SEALWORT_ENTRY int SEALWORT_CALL Sealwort_EncryptMessage(const char *pszMessage,
                                                         char **ppszResult) {
  return RunMessage(nullptr, false, pszMessage, ppszResult, Direction::Encrypt, Text::AsIs);
}

SEALWORT_ENTRY int SEALWORT_CALL Sealwort_DecryptMessage(const char *pszMessage,
                                                         char **ppszResult) {
  return RunMessage(nullptr, false, pszMessage, ppszResult, Direction::Decrypt, Text::AsIs);
}

// The `true` is passed apart from the pointer, so a null pszPassword is not taken as a request for
// the default passphrase.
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

// What gets encrypted is the UTF-8 form, so Sealwort_DecryptMessage on this result gives UTF-8
// bytes, while Sealwort_DecryptMessageWithUTF8 converts them back.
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

// The password must be the one used to encrypt; the code page conversion touches only the message,
// and the password is passed on as given.
SEALWORT_ENTRY int SEALWORT_CALL Sealwort_DecryptMessageWithPasswordAndUTF8(const char *pszPassword,
                                                                            const char *pszMessage,
                                                                            char **ppszResult) {
  return RunMessage(pszPassword, true, pszMessage, ppszResult, Direction::Decrypt, Text::Utf8);
}

}  // extern "C"
