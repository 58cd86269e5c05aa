#include "message_pass.h"

#include "failure.h"
#include "message/message_check.h"
#include "sealwort.h"
#include "text_checks.h"

namespace sealwort::cli {

namespace {

constexpr char kWrongPassword[] = "wrong password or damaged message";

// A problem of one record: with --keep-going the run goes on past it.
struct RecordFailure : Failure {
  using Failure::Failure;
};

using Message2 = int (*)(const char *, char **);
using Message3 = int (*)(const char *, const char *, char **);

// One message through the library, the result buffer released here.  An
// empty password selects the default passphrase.
bool ThroughLibrary(bool decrypt, bool utf8, const SecretText &password, const std::string &message,
                    std::string &result) {
  char *out = nullptr;
  int ok = 0;
  if (password.empty()) {
    const Message2 f = decrypt ? (utf8 ? Sealwort_DecryptMessageWithUTF8 : Sealwort_DecryptMessage)
                               : (utf8 ? Sealwort_EncryptMessageWithUTF8 : Sealwort_EncryptMessage);
    ok = f(message.c_str(), &out);
  } else {
    const Message3 f = decrypt ? (utf8 ? Sealwort_DecryptMessageWithPasswordAndUTF8
                                       : Sealwort_DecryptMessageWithPassword)
                               : (utf8 ? Sealwort_EncryptMessageWithPasswordAndUTF8
                                       : Sealwort_EncryptMessageWithPassword);
    ok = f(password.c_str(), message.c_str(), &out);
  }
  if (!ok) return false;
  result.assign(out);
  Sealwort_FreeBuffer(out);
  return true;
}

}  // namespace

std::string MessagePass::Where(long number) const {
  if (number == 0) return "the message";
  return (options_.null ? "record " : "line ") + std::to_string(number);
}

void MessagePass::Run(MessageRecord &record) {
  record.output.clear();
  record.warnings.clear();
  record.failure.clear();
  record.error = nullptr;
  try {
    if (!record.refusal.empty()) throw RecordFailure(record.refusal);
    std::string &text = record.text;
    if (record.number > 0 && !options_.null && !text.empty() && text.back() == '\r')
      text.pop_back();
    if (record.holdsNul || text.find('\0') != std::string::npos)
      throw RecordFailure(Where(record.number) + " holds a NUL byte, which a message cannot carry");
    if (text.empty()) return;
    if (options_.decrypt)
      Decrypt(record);
    else
      Encrypt(record);
  } catch (const RecordFailure &failure) {
    record.failure = failure.what();
  } catch (...) {
    record.error = std::current_exception();
  }
}

// One message, its bytes as the library makes them: under a password and
// as it stands, through the run's own message key; else the library.
bool MessagePass::Transform(bool decrypt, bool utf8, const std::string &message,
                            std::string &result) {
  if (!password_.empty() && !utf8)
    return decrypt ? cipher_.Decrypt(message, result) : cipher_.Encrypt(message, result);
  return ThroughLibrary(decrypt, utf8, password_, message, result);
}

void MessagePass::Encrypt(MessageRecord &record) {
  const std::string &text = record.text;
  const auto where = [&] { return Where(record.number); };
  if (options_.utf8 && !options_.lenient) {
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    if (const auto bad = FirstInvalidInLocale(data, text.size()))
      throw RecordFailure(where() + " is not valid " + LocaleCharset() + " text at byte " +
                          std::to_string(*bad + 1) +
                          " (the locale's character set); --lenient converts it as the "
                          "library does");
  }
  if (!Transform(false, options_.utf8, text, record.output))
    throw RecordFailure(where() + ": encryption failed: memory ran out");
}

void MessagePass::Decrypt(MessageRecord &record) {
  const std::string &text = record.text;
  const auto where = [&] { return Where(record.number); };
  // The verdict reads the cipher's own bytes, before any conversion; without
  // --utf8 they are the output.
  std::string converted;
  std::string &bytes = options_.utf8 ? converted : record.output;
  if (!Transform(true, false, text, bytes))
    throw RecordFailure(where() + ": decryption failed: memory ran out");
  const bool verdict = EndsAtTerminator(text, bytes.size());
  if (!verdict) {
    if (!options_.raw) throw RecordFailure(where() + ": " + kWrongPassword);
    WarnAbout(record, where() + ": " + kWrongPassword + "; printed as it decrypts (--raw)");
  }
  // Text the locale cannot show is refused, as encrypt refuses text it
  // cannot read, never transliterated unasked.
  const auto *plain = reinterpret_cast<const unsigned char *>(bytes.data());
  if (options_.utf8 && !options_.lenient && verdict && IsValidUtf8(plain, bytes.size()))
    if (const auto bad = FirstUnrepresentableInLocale(plain, bytes.size()))
      throw RecordFailure(where() + " holds a character at byte " + std::to_string(*bad + 1) +
                          " that " + LocaleCharset() +
                          " (the locale's character set) lacks; --lenient converts it as the "
                          "library does, and without --utf8 its UTF-8 bytes are written");
  if (options_.utf8 && !Transform(true, true, text, record.output))
    throw RecordFailure(where() + ": decryption failed: memory ran out");
  const std::string &result = record.output;
  if (!options_.null &&
      (result.find('\n') != std::string::npos || (!result.empty() && result.back() == '\r')))
    throw RecordFailure(where() +
                        " decrypts to a message with a line break, which one line cannot "
                        "carry; use -z for records ended by NUL");
  const bool invalidUtf8 = options_.utf8 && !IsValidUtf8(plain, bytes.size());
  // The verdict has spoken about the password: this is about the text.
  if (invalidUtf8 || HasControlBytes(plain, bytes.size())) {
    const std::string message =
        where() + " decrypts to " + (invalidUtf8 ? "invalid UTF-8" : "control bytes");
    if (options_.strict) throw RecordFailure(message);
    if (verdict) WarnAbout(record, message);
  }
}

// One line for each record it concerns.
void MessagePass::WarnAbout(MessageRecord &record, std::string message) const {
  if (!options_.quiet) record.warnings.push_back(std::move(message));
}

}  // namespace sealwort::cli
