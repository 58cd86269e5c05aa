/*
 * Runs the message and AES operations of the SQL functions on an engine's argument values and
 * leaves either a value in the engine's own memory or a status and reason in one
 * SealwortSqlResult. The call entry resets that result, checks lengths, repairs text that is to be
 * encrypted into well-formed UTF-8, checks the lengths again and dispatches; exceptions stop
 * there. Messages go through the library's public functions and are copied out, while AES drives
 * the cipher streams directly so that the engine can cancel between pieces. The int functions
 * return 1, or 0 once status and error are filled in. Small owning classes wipe and release
 * passwords, plaintext and unfinished output on every path.
 */
#include "sql_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "aes/aes_stream.h"
#include "aes/aes_transform.h"
#include "common/wipe.h"
#include "encoding/converted.h"
#include "message/base64.h"
#include "message/message_check.h"
#include "sealwort.h"
#include "sealwort_build_config.h"

namespace {

// AES values go through the cipher in pieces of this size, the engine
// asked between them whether the statement was cancelled.
constexpr std::size_t kPiece = std::size_t{1} << 20;

const char kWrongPassword[] = "wrong password or damaged message";
const char kWrongKey[] = "wrong key or damaged ciphertext";

// Returns 0 so that callers can write `return Fail(...)`. The reason is stored as a pointer, not
// copied, so it must outlive the call: a literal, a static array or the result's own message
// buffer.
int Fail(SealwortSqlResult *out, SealwortSqlStatus status, const char *reason) {
  out->status = status;
  out->error = reason;
  return 0;
}

int FailTooLong(SealwortSqlResult *out, const char *what, std::uint64_t length,
                std::uint64_t limit) {
  std::snprintf(out->message, sizeof out->message, "%s is %llu bytes; the longest is %llu", what,
                static_cast<unsigned long long>(length), static_cast<unsigned long long>(limit));
  // Here error points into the same struct, so a copy of the result would still refer to the
  // original's message.
  return Fail(out, SEALWORT_SQL_TOO_LONG, out->message);
}

// The result would not fit a value of the engine: said before any work.
int FailResultTooLong(SealwortSqlResult *out, std::uint64_t length, std::uint64_t limit) {
  std::snprintf(out->message, sizeof out->message,
                "the result would be %llu bytes; the longest value is %llu",
                static_cast<unsigned long long>(length), static_cast<unsigned long long>(limit));
  return Fail(out, SEALWORT_SQL_TOO_LONG, out->message);
}

// A result being written into the engine's memory; released unless given.
class Result {
 public:
  // Keeps a reference to the host, which must therefore outlive this object.
  explicit Result(const SealwortSqlHost &host) : host_(host) {}
  Result(const Result &) = delete;
  Result &operator=(const Result &) = delete;
  ~Result() { Drop(); }

  // Gives back any earlier block first, so one object owns at most one. Returns null when the
  // engine has no memory, and the object is then empty.
  unsigned char *Allocate(std::size_t length) {
    Drop();
    // One byte more, so that an empty result is still memory.
    data_ = static_cast<unsigned char *>(host_.allocate(host_.context, length + 1));
    // The extra byte is not counted, so a wipe covers only the requested length.
    capacity_ = data_ != nullptr ? length : 0;
    return data_;
  }
  unsigned char *data() const { return data_; }
  // What may be plaintext is wiped before the engine has the memory back.
  void Drop() {
    if (data_ == nullptr) return;
    sealwort::Wipe(data_, capacity_);
    host_.release(host_.context, data_);
    data_ = nullptr;
  }
  // Hands the block to the engine. `length` may be below what was allocated, as after an AES
  // decryption whose padding was removed. Clearing data_ keeps the destructor from releasing
  // memory the engine now owns.
  int Give(SealwortSqlResult *out, std::size_t length) {
    out->data = data_;
    out->length = length;
    out->status = SEALWORT_SQL_OK;
    data_ = nullptr;
    return 1;
  }
  // Copies bytes from elsewhere into a fresh block. They must not lie in this object's current
  // block, because Allocate wipes and releases that before the copy.
  int Give(SealwortSqlResult *out, const void *bytes, std::size_t length) {
    if (Allocate(length) == nullptr) return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
    std::memcpy(data_, bytes, length);
    return Give(out, length);
  }

 private:
  const SealwortSqlHost &host_;
  unsigned char *data_ = nullptr;
  std::size_t capacity_ = 0;
};

// A decrypted text's result: valid UTF-8 without a NUL byte.
int GiveText(SealwortSqlResult *out, Result &result, std::string_view plain,
             enum SealwortSqlOperation operation, int tryForm) {
  // A message's plaintext is measured up to its first zero, so this can only turn away AES
  // plaintexts.
  if (plain.find('\0') != std::string_view::npos) {
    std::snprintf(
        out->message, sizeof out->message,
        "the decrypted text holds a NUL byte, which text cannot hold; %s gives it as bytes",
        sealwort_sql_bytes_form(operation, tryForm));
    return Fail(out, SEALWORT_SQL_REFUSED, out->message);
  }
  const sealwort::encoding::Converted text =
      sealwort::encoding::WellFormedUtf8(plain.data(), plain.size());
  // Text that needed no repair and already stands in the result's block, as after an AES
  // decryption, is given without a copy. This test also keeps the copying Give below from being
  // handed a pointer into the block it is about to release.
  if (!text.owns() && reinterpret_cast<const unsigned char *>(plain.data()) == result.data())
    return result.Give(out, plain.size());
  return result.Give(out, text.view().data(), text.view().size());
}

// A C string of a value for the library: refused when empty or holding a
// NUL byte.  The copy is wiped when it goes.
class CText {
 public:
  // A null pointer stands for an empty value and must come with length 0, since the constructor
  // reads `length` bytes from whichever pointer it gets.
  explicit CText(const SealwortSqlValue &value)
      : text_(value.data != nullptr ? reinterpret_cast<const char *>(value.data) : "",
              value.length),
        wipe_(text_) {}
  // Returns a pointer into this object, usable only while it lives, or null with `out` already
  // filled in. Emptiness is tested before the NUL byte.
  const char *Check(const char *empty, const char *nul, SealwortSqlResult *out) const {
    const char *reason = text_.empty()                           ? empty
                         : text_.find('\0') != std::string::npos ? nul
                                                                 : nullptr;
    if (reason == nullptr) return text_.c_str();
    Fail(out, SEALWORT_SQL_REFUSED, reason);
    return nullptr;
  }
  std::string_view view() const { return text_; }

 private:
  std::string text_;
  // Declared after text_ because members are destroyed in reverse order: the wipe has to run while
  // the string still exists.
  sealwort::WipedOnExit wipe_;
};

// A library result, wiped and released on every path.
class LibraryText {
 public:
  LibraryText() = default;
  LibraryText(const LibraryText &) = delete;
  LibraryText &operator=(const LibraryText &) = delete;
  ~LibraryText() {
    if (text_ == nullptr) return;
    sealwort::Wipe(text_, std::strlen(text_));
    Sealwort_FreeBuffer(text_);
  }
  // Meant for one library call per object, since a second result would overwrite the pointer to
  // the first. A failed call leaves the pointer null, and the destructor then does nothing.
  char **out() { return &text_; }
  // Measures up to the terminator, so it may only be used after the library call succeeded.
  std::string_view view() const { return text_; }

 private:
  char *text_ = nullptr;
};

// `message` is a C string: a checked CText's, or a decryption's result.
int Encrypt(const char *password, const char *message, LibraryText &cipher,
            SealwortSqlResult *out) {
  // A null password selects the passphrase fixed at build time.
  const int ok = password == nullptr
                     ? Sealwort_EncryptMessage(message, cipher.out())
                     : Sealwort_EncryptMessageWithPassword(password, message, cipher.out());
  return ok ? 1 : Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
}

// Decrypts and applies the format's one check.
int Decrypt(const char *password, const CText &ciphertext, LibraryText &plain,
            SealwortSqlResult *out) {
  const int ok =
      password == nullptr
          ? Sealwort_DecryptMessage(ciphertext.view().data(), plain.out())
          : Sealwort_DecryptMessageWithPassword(password, ciphertext.view().data(), plain.out());
  if (!ok) return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
  // For example, "abc" and its terminator are 4 bytes, written as 6 alphabet characters and two
  // '='. 6 times 3/4, rounded down, is 4, which matches the decrypted length 3 plus 1. A wrong
  // password that yields an earlier zero byte gives a shorter text and is refused.
  if (!sealwort::EndsAtTerminator(ciphertext.view(), plain.view().size()))
    return Fail(out, SEALWORT_SQL_REFUSED, kWrongPassword);
  return 1;
}

// Handles encryption, decryption and, as the remaining case, re-encryption under a new password.
// `arguments` must have three readable entries whatever `count` says; the caller pads the absent
// ones with null and 0.
int Message(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
            const SealwortSqlValue *arguments, int count, const SealwortSqlHost &host, int tryForm,
            SealwortSqlResult *out) {
  const bool encrypt = operation == SEALWORT_SQL_MESSAGE_ENCRYPT;
  const SealwortSqlValue &input = arguments[0];
  const CText text(input);
  if ((encrypt ? text.Check("empty message", "message holds a NUL byte", out)
               : text.Check("empty ciphertext", "ciphertext holds a NUL byte", out)) == nullptr)
    return 0;
  // An absent password is left unchecked and `first` stays null, which means the default
  // passphrase. A password that is given but empty is refused, so it cannot silently fall back to
  // that passphrase.
  const CText password(count > 1 ? arguments[1] : SealwortSqlValue{nullptr, 0});
  const char *first = nullptr;
  if (count > 1 &&
      (first = password.Check("empty password", "password holds a NUL byte", out)) == nullptr)
    return 0;
  Result result(host);
  if (encrypt) {
    LibraryText cipher;
    if (!Encrypt(first, text.view().data(), cipher, out)) return 0;
    return result.Give(out, cipher.view().data(), cipher.view().size());
  }
  LibraryText plain;
  if (operation == SEALWORT_SQL_MESSAGE_DECRYPT) {
    if (!Decrypt(first, text, plain, out)) return 0;
    if (form == SEALWORT_SQL_TEXT) return GiveText(out, result, plain.view(), operation, tryForm);
    return result.Give(out, plain.view().data(), plain.view().size());
  }
  const CText next(arguments[2]);
  const char *second = next.Check("empty new password", "new password holds a NUL byte", out);
  // The new password is judged before the decryption, so a bad one costs no cipher work.
  if (second == nullptr || !Decrypt(first, text, plain, out)) return 0;
  // The check passed, so the plaintext has no zero before its end: the
  // library's own buffer is the C string, no copy of it is made.
  LibraryText cipher;
  if (!Encrypt(second, plain.view().data(), cipher, out)) return 0;
  return result.Give(out, cipher.view().data(), cipher.view().size());
}

// Whether the engine asked to stop.
bool Interrupted(const SealwortSqlHost &host) {
  return host.interrupted != nullptr && host.interrupted(host.context) != 0;
}

int Aes(bool decrypt, enum SealwortSqlForm form, const SealwortSqlValue *arguments,
        const SealwortSqlHost &host, int tryForm, SealwortSqlResult *out) {
  const SealwortSqlValue &input = arguments[0];
  const SealwortSqlValue &key = arguments[1];
  // A length that no ciphertext can have gets the same reason as bad padding below.
  if (decrypt && (input.length == 0 || input.length % sealwort::aes::kBlockSize != 0 ||
                  input.length > INT32_MAX))
    return Fail(out, SEALWORT_SQL_REFUSED, kWrongKey);
  // An upper bound for the output: plaintext is never longer than its ciphertext, and encryption
  // always adds 1 to 16 bytes, so 15 bytes become 16 and 16 become 32. The 64-bit operand keeps
  // the sum from wrapping where size_t has 32 bits.
  const std::uint64_t most =
      decrypt ? input.length : SEALWORT_AES_CIPHERTEXT_LENGTH(std::uint64_t{input.length});

  // The same bytes as the library's one-shot functions, written straight
  // into the engine's memory a piece at a time.
  const CryptoPP::SecByteBlock keyBlock = sealwort::aes::MakeKeyBlock(key.data, key.length);
  Result result(host);
  unsigned char *to = result.Allocate(most);
  if (to == nullptr) return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
  std::size_t written = 0;
  // Whether the engine let it run to the end.
  const auto run = [&](auto &stream) {
    // An input of 2.5 MiB runs as pieces of 1, 1 and 0.5 MiB, with the engine asked before each.
    // Empty input skips the loop, and Final alone writes the padding block.
    for (std::size_t done = 0; done < input.length;) {
      if (Interrupted(host)) return false;
      const std::size_t n = std::min(kPiece, input.length - done);
      // Output is placed by what Update reports, not by `done`, because a stream may hold bytes
      // back until a later call or Final.
      written += stream.Update(input.data + done, n, to + written);
      done += n;
    }
    return true;
  };
  if (decrypt) {
    sealwort::aes::DecryptStream stream(keyBlock, sealwort::config::kAesIv);
    // Leaving here, or on bad padding below, lets the destructor of `result` wipe and release what
    // was already written.
    if (!run(stream)) return Fail(out, SEALWORT_SQL_INTERRUPTED, "cancelled");
    const std::optional<std::size_t> last = stream.Final(to + written);
    if (!last) return Fail(out, SEALWORT_SQL_REFUSED, kWrongKey);
    written += *last;
  } else {
    sealwort::aes::EncryptStream stream(keyBlock, sealwort::config::kAesIv);
    if (!run(stream)) return Fail(out, SEALWORT_SQL_INTERRUPTED, "cancelled");
    written += stream.Final(to + written);
  }
  if (decrypt && form == SEALWORT_SQL_TEXT)
    return GiveText(out, result, std::string_view(reinterpret_cast<const char *>(to), written),
                    SEALWORT_SQL_AES_DECRYPT, tryForm);
  return result.Give(out, written);
}

}  // namespace

// Looks at lengths only, not at the data, and writes to `out` only when it refuses. It needs at
// least one argument.
extern "C" int sealwort_sql_check_lengths(enum SealwortSqlOperation operation,
                                          const SealwortSqlValue *arguments, int count,
                                          const SealwortSqlHost *host, SealwortSqlResult *out) {
  const std::uint64_t length = arguments[0].length;
  switch (operation) {
    case SEALWORT_SQL_MESSAGE_ENCRYPT:
      if (length > SEALWORT_MAX_MESSAGE_LENGTH)
        return FailTooLong(out, "message", length, SEALWORT_MAX_MESSAGE_LENGTH);
      // The terminator is encrypted too, hence the 1: a 5-byte message becomes 6 bytes and 8
      // characters. The limit above comes first, so the addition cannot overflow.
      if (sealwort::Base64Length(length + 1) > host->longest)
        return FailResultTooLong(out, sealwort::Base64Length(length + 1), host->longest);
      return 1;
    case SEALWORT_SQL_AES_ENCRYPT:
    case SEALWORT_SQL_AES_DECRYPT:
      if (count > 1 && arguments[1].length > SEALWORT_MAX_KEY_LENGTH)
        return FailTooLong(out, "key", arguments[1].length, SEALWORT_MAX_KEY_LENGTH);
      // Malformed ciphertext lengths are left to Aes, which refuses them.
      if (operation == SEALWORT_SQL_AES_DECRYPT) return 1;
      if (length > SEALWORT_AES_MAX_PLAINTEXT)
        return FailTooLong(out, "data", length, SEALWORT_AES_MAX_PLAINTEXT);
      if (SEALWORT_AES_CIPHERTEXT_LENGTH(length) > host->longest)
        return FailResultTooLong(out, SEALWORT_AES_CIPHERTEXT_LENGTH(length), host->longest);
      return 1;
    default:
      return 1;  // a decryption's result is shorter than its input
  }
}

extern "C" int sealwort_sql_call(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                                 int tryForm, const SealwortSqlValue *arguments, int count,
                                 const SealwortSqlHost *host, SealwortSqlResult *out) {
  // Cleared first because later steps set only some fields: success does not touch error, and
  // failure does not touch data.
  out->data = nullptr;
  out->length = 0;
  out->status = SEALWORT_SQL_OK;
  out->error = nullptr;
  // Before the repair as well as after: repair only grows text.
  if (!sealwort_sql_check_lengths(operation, arguments, count, host, out)) return 0;
  try {
    SealwortSqlValue data = arguments[0];
    // What is encrypted as text is its UTF-8 form, repaired as the library
    // repairs the local text of a UTF-8 locale.
    const bool repair = SEALWORT_SQL_ENCRYPTS(operation) && form == SEALWORT_SQL_TEXT;
    // Lives until the call ends because `data` may point into its buffer. Repair can lengthen
    // text: a lone byte 0xFF becomes U+FFFD, which is 3 bytes, so the limits are checked again
    // below.
    const sealwort::encoding::Converted text =
        repair ? sealwort::encoding::WellFormedUtf8(reinterpret_cast<const char *>(data.data),
                                                    data.length)
               : sealwort::encoding::Converted::Borrowing({});
    if (repair)
      data = {reinterpret_cast<const unsigned char *>(text.view().data()), text.view().size()};
    // Unused places are null with length 0, so Message and Aes can read them without consulting
    // `count`; an absent AES key thus acts as an empty one. Arguments past the third are ignored.
    SealwortSqlValue all[3] = {data, {nullptr, 0}, {nullptr, 0}};
    for (int i = 1; i < count && i < 3; ++i) all[i] = arguments[i];
    if (repair && !sealwort_sql_check_lengths(operation, all, count, host, out)) return 0;
    if (SEALWORT_SQL_IS_MESSAGE(operation))
      return Message(operation, form, all, count, *host, tryForm, out);
    return Aes(operation == SEALWORT_SQL_AES_DECRYPT, form, all, *host, tryForm, out);
  } catch (...) {
    // No exception may cross into C callers. By now unwinding has wiped and released any buffer
    // still held.
    return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
  }
}

// Names the function that returns the same plaintext as bytes, keeping to the try variant if the
// caller used it. The result is a literal and is not to be released.
extern "C" const char *sealwort_sql_bytes_form(enum SealwortSqlOperation operation, int tryForm) {
  if (operation == SEALWORT_SQL_AES_DECRYPT)
    return tryForm ? "sealwort_try_aes_decrypt" : "sealwort_aes_decrypt";
  return tryForm ? "sealwort_try_decrypt_bytes" : "sealwort_decrypt_bytes";
}
