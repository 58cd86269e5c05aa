#include "sql_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "aes/aes_stream.h"
#include "aes/aes_transform.h"
#include "aes/prepared_key.h"
#include "common/host_buffer.h"
#include "common/wipe.h"
#include "encoding/converted.h"
#include "encoding/utf8.h"
#include "message/base64.h"
#include "message/encrypt_engine.h"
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
// NUL byte.  A short value is copied onto the stack (a column's rows need
// no allocation each), a long one to the heap; the copy of a password or
// a plaintext is wiped when it goes (a ciphertext's need not be).
class CText {
 public:
  enum Kind { kSecret, kPublic };
  CText(const SealwortSqlValue &value, Kind kind) : length_(value.length), kind_(kind) {
    char *to = small_;
    if (length_ >= sizeof small_) {
      large_.reset(new char[length_ + 1]);
      to = large_.get();
    }
    if (length_ > 0) std::memcpy(to, value.data, length_);
    to[length_] = '\0';
    text_ = to;
  }
  CText(const CText &) = delete;
  CText &operator=(const CText &) = delete;
  ~CText() {
    if (kind_ == kSecret) sealwort::Wipe(const_cast<char *>(text_), length_);
  }
  const char *Check(const char *empty, const char *nul, SealwortSqlResult *out) const {
    const char *reason = length_ == 0                                   ? empty
                         : std::memchr(text_, '\0', length_) != nullptr ? nul
                                                                        : nullptr;
    if (reason == nullptr) return text_;
    Fail(out, SEALWORT_SQL_REFUSED, reason);
    return nullptr;
  }
  std::string_view view() const { return {text_, length_}; }

 private:
  std::size_t length_;
  Kind kind_;
  char small_[256];
  std::unique_ptr<char[]> large_;
  const char *text_;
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

}  // namespace

// A statement's prepared keys: one slot for each password argument (the
// old and the new of a re-encryption), each with the last password met
// there, to tell when the argument changes; and one for an AES key.
struct SealwortSqlKeys {
  struct Slot {
    Slot() : wipe(password) {}
    std::string password;
    sealwort::WipedOnExit wipe;
    sealwort::message::PreparedKey key;
    bool prepared = false;
  };
  struct AesSlot {
    AesSlot() : wipe(key) {}
    std::string key;
    sealwort::WipedOnExit wipe;
    std::optional<sealwort::aes::PreparedKey> prepared;
  };
  sealwort::message::CEncryptEngine engine;
  bool ready = false;
  Slot slots[2];
  AesSlot aes;

  // The key of `password` in `slot`, or NULL for the caller to go without
  // (the library derives it for that call).  A key is prepared the second
  // time a password comes in a row: a password that changes every row
  // costs no more than the library's own derivation.
  const sealwort::message::PreparedKey *Key(int slot, std::string_view password) {
    Slot &s = slots[slot];
    if (s.password != password) {
      s.prepared = false;
      sealwort::Wipe(s.password.data(), s.password.size());
      s.password.assign(password);
      return nullptr;
    }
    if (s.prepared) return &s.key;
    if (!ready) ready = engine.Init() == sealwort::kOk;
    if (!ready || engine.PrepareKey(s.password.c_str(), s.key) != sealwort::kOk) return nullptr;
    s.prepared = true;
    return &s.key;
  }

  // The prepared AES key of `key`, by the same rule.
  const sealwort::aes::PreparedKey *AesKey(const SealwortSqlValue &key) {
    const std::string_view bytes(reinterpret_cast<const char *>(key.data), key.length);
    if (aes.key != bytes) {
      aes.prepared.reset();
      sealwort::Wipe(aes.key.data(), aes.key.size());
      aes.key.assign(bytes);
      return nullptr;
    }
    if (!aes.prepared) aes.prepared.emplace(key.data, key.length);
    return &*aes.prepared;
  }
};

namespace {

// One pass of the message cipher: the library's result, or, under a
// prepared key, the engine's; wiped and released on every path.
class Pass {
 public:
  Pass() = default;
  Pass(const Pass &) = delete;
  Pass &operator=(const Pass &) = delete;
  ~Pass() {
    if (prepared_.data() != nullptr) sealwort::Wipe(prepared_.data(), prepared_.size());
  }
  // `text` is a C string: a checked CText's, or a decryption's result.
  // With `keys`, the password's key comes from slot `slot` of them.
  int Run(bool encrypt, const char *password, SealwortSqlKeys *keys, int slot, const char *text,
          SealwortSqlResult *out) {
    const sealwort::message::PreparedKey *key =
        keys != nullptr && password != nullptr ? keys->Key(slot, password) : nullptr;
    if (key != nullptr) {
      const sealwort::Status status = encrypt ? keys->engine.EncryptString(*key, text, prepared_)
                                              : keys->engine.DecryptString(*key, text, prepared_);
      if (status != sealwort::kOk) return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
      view_ = std::string_view(prepared_.data(), prepared_.size());
      return 1;
    }
    const int ok =
        encrypt ? (password == nullptr
                       ? Sealwort_EncryptMessage(text, library_.out())
                       : Sealwort_EncryptMessageWithPassword(password, text, library_.out()))
                : (password == nullptr
                       ? Sealwort_DecryptMessage(text, library_.out())
                       : Sealwort_DecryptMessageWithPassword(password, text, library_.out()));
    if (!ok) return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
    view_ = library_.view();
    return 1;
  }
  std::string_view view() const { return view_; }

 private:
  LibraryText library_;
  sealwort::HostBuffer prepared_;
  std::string_view view_;
};

// Decrypts and applies the format's one check: 1 when it passes, 0 with
// the refusal, -1 when memory ran out.
int Decrypt(const char *password, SealwortSqlKeys *keys, int slot, const CText &ciphertext,
            Pass &plain, SealwortSqlResult *out) {
  if (!plain.Run(false, password, keys, slot, ciphertext.view().data(), out)) return -1;
  if (!sealwort::message::EndsAtTerminator(ciphertext.view(), plain.view().size())) {
    Fail(out, SEALWORT_SQL_REFUSED, kWrongPassword);
    return 0;
  }
  return 1;
}

int Message(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
            const SealwortSqlValue *arguments, int count, const SealwortSqlHost &host, int tryForm,
            SealwortSqlResult *out) {
  const bool encrypt = operation == SEALWORT_SQL_MESSAGE_ENCRYPT;
  const bool check = operation == SEALWORT_SQL_MESSAGE_CHECK;
  const SealwortSqlValue &input = arguments[0];
  const CText text(input, encrypt ? CText::kSecret : CText::kPublic);
  const CText password(count > 1 ? arguments[1] : SealwortSqlValue{nullptr, 0}, CText::kSecret);
  const char *first = nullptr;
  // The verdict refuses a password, never a ciphertext: one that is empty
  // or not a C string fails the check.
  if (check) {
    if (count > 1 &&
        (first = password.Check("empty password", "password holds a NUL byte", out)) == nullptr)
      return 0;
    if (text.view().empty() || text.view().find('\0') != std::string_view::npos) {
      out->verdict = 0;
      return 1;
    }
    Pass plain;
    const int passed = Decrypt(first, host.keys, 0, text, plain, out);
    if (passed < 0) return 0;
    out->status = SEALWORT_SQL_OK;
    out->error = nullptr;
    out->verdict = passed;
    return 1;
  }
  if ((encrypt ? text.Check("empty message", "message holds a NUL byte", out)
               : text.Check("empty ciphertext", "ciphertext holds a NUL byte", out)) == nullptr)
    return 0;
  if (count > 1 &&
      (first = password.Check("empty password", "password holds a NUL byte", out)) == nullptr)
    return 0;
  Result result(host);
  if (encrypt) {
    Pass cipher;
    if (!cipher.Run(true, first, host.keys, 0, text.view().data(), out)) return 0;
    return result.Give(out, cipher.view().data(), cipher.view().size());
  }
  Pass plain;
  if (operation == SEALWORT_SQL_MESSAGE_DECRYPT) {
    if (Decrypt(first, host.keys, 0, text, plain, out) <= 0) return 0;
    if (form == SEALWORT_SQL_TEXT) return GiveText(out, result, plain.view(), operation, tryForm);
    return result.Give(out, plain.view().data(), plain.view().size());
  }
  const CText next(arguments[2], CText::kSecret);
  const char *second = next.Check("empty new password", "new password holds a NUL byte", out);
  if (second == nullptr || Decrypt(first, host.keys, 0, text, plain, out) <= 0) return 0;
  // The check passed, so the plaintext has no zero before its end: the
  // pass's own buffer is the C string, no copy of it is made.
  Pass cipher;
  if (!cipher.Run(true, second, host.keys, 1, plain.view().data(), out)) return 0;
  return result.Give(out, cipher.view().data(), cipher.view().size());
}

// Whether the engine asked to stop.
bool Interrupted(const SealwortSqlHost &host) {
  return host.interrupted != nullptr && host.interrupted(host.context) != 0;
}

// The stream under `key` (a key block or a prepared key) over the input,
// written at `to`, a piece at a time, the engine asked between the pieces
// whether the statement was cancelled: 1 with `written` set, or 0.
template <typename Key>
int Stream(bool decrypt, const Key &key, const SealwortSqlValue &input, const SealwortSqlHost &host,
           unsigned char *to, std::size_t &written, SealwortSqlResult *out) {
  const auto run = [&](auto &stream) {
    for (std::size_t done = 0; done < input.length;) {
      if (Interrupted(host)) return false;
      const std::size_t n = std::min(kPiece, input.length - done);
      written += stream.Update(input.data + done, n, to + written);
      done += n;
    }
    return true;
  };
  if (decrypt) {
    sealwort::aes::DecryptStream stream(key, sealwort::config::kAesIv);
    if (!run(stream)) return Fail(out, SEALWORT_SQL_INTERRUPTED, "cancelled");
    const std::optional<std::size_t> last = stream.Final(to + written);
    if (!last) return Fail(out, SEALWORT_SQL_REFUSED, kWrongKey);
    written += *last;
    return 1;
  }
  sealwort::aes::EncryptStream stream(key, sealwort::config::kAesIv);
  if (!run(stream)) return Fail(out, SEALWORT_SQL_INTERRUPTED, "cancelled");
  written += stream.Final(to + written);
  return 1;
}

int Aes(bool decrypt, enum SealwortSqlForm form, const SealwortSqlValue *arguments,
        const SealwortSqlHost &host, int tryForm, SealwortSqlResult *out) {
  const SealwortSqlValue &input = arguments[0];
  const SealwortSqlValue &key = arguments[1];
  if (decrypt && input.length == 0) return Fail(out, SEALWORT_SQL_REFUSED, "empty ciphertext");
  if (decrypt && (input.length % sealwort::aes::kBlockSize != 0 || input.length > INT32_MAX))
    return Fail(out, SEALWORT_SQL_REFUSED, kWrongKey);
  const std::uint64_t most =
      decrypt ? input.length : SEALWORT_AES_CIPHERTEXT_LENGTH(std::uint64_t{input.length});

  // The same bytes as the library's one-shot functions, written straight
  // into the engine's memory; under the statement's prepared key when the
  // key is the same as the last call's.
  const sealwort::aes::PreparedKey *prepared =
      host.keys != nullptr ? host.keys->AesKey(key) : nullptr;
  Result result(host);
  unsigned char *to = result.Allocate(most);
  if (to == nullptr) return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
  std::size_t written = 0;
  if (!(prepared != nullptr ? Stream(decrypt, *prepared, input, host, to, written, out)
                            : Stream(decrypt, sealwort::aes::MakeKeyBlock(key.data, key.length),
                                     input, host, to, written, out)))
    return 0;
  if (decrypt && form == SEALWORT_SQL_TEXT)
    return GiveText(out, result, std::string_view(reinterpret_cast<const char *>(to), written),
                    SEALWORT_SQL_AES_DECRYPT, tryForm);
  return result.Give(out, written);
}

}  // namespace

extern "C" int sealwort_sql_check_lengths(enum SealwortSqlOperation operation,
                                          const SealwortSqlValue *arguments, int count,
                                          const SealwortSqlHost *host, SealwortSqlResult *out) {
  const std::uint64_t length = arguments[0].length;
  switch (operation) {
    case SEALWORT_SQL_MESSAGE_ENCRYPT:
      if (length > SEALWORT_MAX_MESSAGE_LENGTH)
        return FailTooLong(out, "message", length, SEALWORT_MAX_MESSAGE_LENGTH);
      if (sealwort::message::Base64Length(length + 1) > host->longest)
        return FailResultTooLong(out, sealwort::message::Base64Length(length + 1), host->longest);
      return 1;
    case SEALWORT_SQL_AES_ENCRYPT:
    case SEALWORT_SQL_AES_DECRYPT:
      if (count > 1 && arguments[1].length > SEALWORT_MAX_KEY_LENGTH)
        return FailTooLong(out, "key", arguments[1].length, SEALWORT_MAX_KEY_LENGTH);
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

namespace {

// Whether `value` is well-formed UTF-8; if not, the refusal naming the
// form that takes it as bytes.
bool WellFormed(const SealwortSqlValue &value, const char *what, const char *instead,
                SealwortSqlResult *out) {
  if (sealwort::encoding::utf8::FirstInvalid(value.data, value.length) == value.length) return true;
  std::snprintf(out->message, sizeof out->message, "the %s is not UTF-8 text; %s", what, instead);
  Fail(out, SEALWORT_SQL_REFUSED, out->message);
  return false;
}

}  // namespace

extern "C" int sealwort_sql_call(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                                 enum SealwortSqlForm secret, int tryForm,
                                 const SealwortSqlValue *arguments, int count,
                                 const SealwortSqlHost *host, SealwortSqlResult *out) {
  out->data = nullptr;
  out->length = 0;
  out->status = SEALWORT_SQL_OK;
  out->error = nullptr;
  out->verdict = 0;
  if (!sealwort_sql_check_lengths(operation, arguments, count, host, out)) return 0;
  // Text in is its UTF-8 form as it is; what is not UTF-8 is refused, not
  // repaired, so that no byte of it is lost.
  const auto wellFormed = [&](int i) {
    return WellFormed(arguments[i], sealwort_sql_argument_name(operation, i),
                      sealwort_sql_as_bytes(operation, i), out);
  };
  if (SEALWORT_SQL_ENCRYPTS(operation) && form == SEALWORT_SQL_TEXT && !wellFormed(0)) return 0;
  if (secret == SEALWORT_SQL_TEXT)
    for (int i = 1; i < count && i < 3; ++i)
      if (!wellFormed(i)) return 0;
  try {
    if (SEALWORT_SQL_IS_MESSAGE(operation))
      return Message(operation, form, arguments, count, *host, tryForm, out);
    return Aes(operation == SEALWORT_SQL_AES_DECRYPT, form, arguments, *host, tryForm, out);
  } catch (...) {
    return Fail(out, SEALWORT_SQL_NO_MEMORY, "out of memory");
  }
}

extern "C" struct SealwortSqlKeys *sealwort_sql_keys_new(void) {
  return new (std::nothrow) SealwortSqlKeys;
}

extern "C" void sealwort_sql_keys_free(struct SealwortSqlKeys *keys) { delete keys; }

extern "C" const char *sealwort_sql_argument_name(enum SealwortSqlOperation operation, int i) {
  if (i == 0)
    return operation == SEALWORT_SQL_AES_ENCRYPT       ? "data"
           : operation == SEALWORT_SQL_MESSAGE_ENCRYPT ? "message"
                                                       : "ciphertext";
  if (!SEALWORT_SQL_IS_MESSAGE(operation)) return "key";
  return i == 1 ? "password" : "new password";
}

extern "C" const char *sealwort_sql_as_bytes(enum SealwortSqlOperation operation, int i) {
  if (i > 0) return "give it as bytes (bytea or BLOB)";
  return operation == SEALWORT_SQL_AES_ENCRYPT       ? "sealwort_aes_encrypt takes it as bytes"
         : operation == SEALWORT_SQL_MESSAGE_ENCRYPT ? "sealwort_encrypt_bytes takes it as bytes"
                                                     : nullptr;
}

// Names the function that returns the same plaintext as bytes, keeping to the try variant if the
// caller used it. The result is a literal and is not to be released.
extern "C" const char *sealwort_sql_bytes_form(enum SealwortSqlOperation operation, int tryForm) {
  if (operation == SEALWORT_SQL_AES_DECRYPT)
    return tryForm ? "sealwort_try_aes_decrypt" : "sealwort_aes_decrypt";
  return tryForm ? "sealwort_try_decrypt_bytes" : "sealwort_decrypt_bytes";
}
