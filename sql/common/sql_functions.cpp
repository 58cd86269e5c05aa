#include "sql_functions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/wipe.h"
#include "encoding/converted.h"
#include "message/message_check.h"
#include "sealwort.h"

namespace {

int Fail(SealwortSqlResult *out, const char *reason) {
  out->error = reason;
  return 0;
}

int FailTooLong(SealwortSqlResult *out, const char *what, std::size_t length, std::size_t limit) {
  std::snprintf(out->message, sizeof out->message, "%s is %zu bytes; the longest is %zu", what,
                length, limit);
  out->error = out->message;
  return 0;
}

int Give(SealwortSqlResult *out, const void *data, std::size_t length) {
  // One byte more, so that an empty result is still a buffer.
  out->data = static_cast<unsigned char *>(std::malloc(length + 1));
  if (out->data == nullptr) return Fail(out, "out of memory");
  std::memcpy(out->data, data, length);
  out->length = length;
  return 1;
}

// A decryption's result; as text, valid UTF-8, as the UTF-8 forms give it
// in a UTF-8 locale.
int GiveDecrypted(SealwortSqlResult *out, const void *data, std::size_t length,
                  enum SealwortSqlForm form) {
  if (form != SEALWORT_SQL_TEXT) return Give(out, data, length);
  const sealwort::Converted text =
      sealwort::WellFormedUtf8(static_cast<const char *>(data), length);
  return Give(out, text.view().data(), text.view().size());
}

// A C string for the library: refused when empty or holding a NUL byte.
const char *Check(const std::string &text, const char *empty, const char *nul,
                  SealwortSqlResult *out) {
  const char *reason = text.empty() ? empty : text.find('\0') != std::string::npos ? nul : nullptr;
  if (reason == nullptr) return text.c_str();
  Fail(out, reason);
  return nullptr;
}

int Message(bool decrypt, enum SealwortSqlForm form, std::string_view data,
            const unsigned char *secret, std::size_t secretLength, SealwortSqlResult *out) {
  const std::string input(data);  // the library takes C strings
  const char *text = decrypt ? Check(input, "empty ciphertext", "ciphertext holds a NUL byte", out)
                             : Check(input, "empty message", "message holds a NUL byte", out);
  if (text == nullptr) return 0;
  if (!decrypt && input.size() > SEALWORT_MAX_MESSAGE_LENGTH)
    return FailTooLong(out, "message", input.size(), SEALWORT_MAX_MESSAGE_LENGTH);
  std::string password;
  if (secret != nullptr) {
    password.assign(reinterpret_cast<const char *>(secret), secretLength);
    if (Check(password, "empty password", "password holds a NUL byte", out) == nullptr) return 0;
  }
  char *result = nullptr;
  const int ok =
      secret == nullptr
          ? (decrypt ? Sealwort_DecryptMessage(text, &result)
                     : Sealwort_EncryptMessage(text, &result))
          : (decrypt ? Sealwort_DecryptMessageWithPassword(password.c_str(), text, &result)
                     : Sealwort_EncryptMessageWithPassword(password.c_str(), text, &result));
  sealwort::Wipe(password.data(), password.size());
  if (!ok) return Fail(out, "out of memory");
  const std::size_t length = std::strlen(result);
  int given;
  if (!decrypt)
    given = Give(out, result, length);
  else if (!sealwort::EndsAtTerminator(input, length))
    given = Fail(out, "wrong password or damaged message");
  else
    given = GiveDecrypted(out, result, length, form);
  Sealwort_FreeBuffer(result);
  return given;
}

int Aes(bool decrypt, enum SealwortSqlForm form, std::string_view input, const unsigned char *key,
        std::size_t keyLength, SealwortSqlResult *out) {
  if (keyLength > SEALWORT_MAX_KEY_LENGTH)
    return FailTooLong(out, "key", keyLength, SEALWORT_MAX_KEY_LENGTH);
  if (decrypt && (input.empty() || input.size() % 16 != 0 || input.size() > INT32_MAX))
    return Fail(out, "wrong key or damaged ciphertext");
  if (!decrypt && input.size() > SEALWORT_AES_MAX_PLAINTEXT)
    return FailTooLong(out, "data", input.size(), SEALWORT_AES_MAX_PLAINTEXT);
  unsigned char *result = nullptr;
  int32_t length = 0;
  const auto *data = reinterpret_cast<const unsigned char *>(input.data());
  const auto n = static_cast<int32_t>(input.size());
  const auto k = static_cast<int32_t>(keyLength);
  const int ok = decrypt ? Sealwort_AES_Decrypt(data, n, key, k, &result, &length)
                         : Sealwort_AES_Encrypt(data, n, key, k, &result, &length);
  if (!ok) return Fail(out, decrypt ? "wrong key or damaged ciphertext" : "out of memory");
  const auto size = static_cast<std::size_t>(length);
  const int given = decrypt ? GiveDecrypted(out, result, size, form) : Give(out, result, size);
  Sealwort_FreeBuffer(result);
  return given;
}

}  // namespace

extern "C" int sealwort_sql_call(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                                 const unsigned char *input, size_t input_length,
                                 const unsigned char *secret, size_t secret_length,
                                 SealwortSqlResult *out) {
  out->data = nullptr;
  out->length = 0;
  out->error = nullptr;
  try {
    const bool decrypt =
        operation == SEALWORT_SQL_MESSAGE_DECRYPT || operation == SEALWORT_SQL_AES_DECRYPT;
    // What is encrypted as text is its UTF-8 form, repaired as the library
    // repairs the local text of a UTF-8 locale.
    const auto *bytes = reinterpret_cast<const char *>(input);
    const sealwort::Converted data =
        !decrypt && form == SEALWORT_SQL_TEXT
            ? sealwort::WellFormedUtf8(bytes, input_length)
            : sealwort::Converted::Borrowing(std::string_view(bytes, input_length));
    if (operation == SEALWORT_SQL_MESSAGE_ENCRYPT || operation == SEALWORT_SQL_MESSAGE_DECRYPT)
      return Message(decrypt, form, data.view(), secret, secret_length, out);
    return Aes(decrypt, form, data.view(), secret, secret_length, out);
  } catch (...) {
    return Fail(out, "out of memory");
  }
}

extern "C" void sealwort_sql_free(SealwortSqlResult *result) {
  std::free(result->data);
  result->data = nullptr;
}
