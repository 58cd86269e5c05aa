// encrypt and decrypt: one message, or one record of standard input after
// another, one record out per record in.  A decryption that fails the
// format's check (message/message_check.h) is "wrong password or damaged
// message".
#include <unistd.h>

#include <cstring>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "input.h"
#include "message/message_check.h"
#include "output.h"
#include "password_cipher.h"
#include "process.h"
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

// Records of standard input, each ended by `end` (the last may lack it),
// none longer than `limit` (`slack` more in line mode, for a CR).  In line
// mode a NUL byte makes the record one that cannot be a message: the rest
// of it is skipped unread, or, when `stop`, not read at all.  A record past
// the limit stops the run, or, unless `stop`, is skipped to its end
// without being held, in bounded memory.
class RecordReader {
 public:
  RecordReader(Input &in, char end, std::size_t limit, std::size_t slack, bool stop)
      : in_(in), end_(end), limit_(limit), slack_(slack), stop_(stop), buffer_(64 * 1024) {}

  bool holdsNul() const { return holdsNul_; }
  bool tooLong() const { return tooLong_; }
  // What a record past the limit is told.
  std::string TooLong(const std::string &name) const {
    return name + " is longer than the longest message the library takes (" +
           std::to_string(limit_) + " bytes)";
  }

  // `name` names the record in a failure.
  template <typename Name>
  bool Next(std::string &record, Name name) {
    record.clear();
    holdsNul_ = tooLong_ = false;
    bool any = false;
    for (;;) {
      if (position_ == length_) {
        length_ = in_.Read(reinterpret_cast<unsigned char *>(buffer_.data()), buffer_.size());
        position_ = 0;
        if (length_ == 0) return any && Ended(record, name);
      }
      any = true;
      const char *start = buffer_.data() + position_;
      const auto *stop = static_cast<const char *>(std::memchr(start, end_, length_ - position_));
      const std::size_t take =
          stop != nullptr ? static_cast<std::size_t>(stop - start) : length_ - position_;
      if (end_ != '\0' && !holdsNul_ && !tooLong_ && std::memchr(start, '\0', take) != nullptr) {
        holdsNul_ = true;
        record.clear();
        if (stop_) return true;
      }
      if (!holdsNul_ && !tooLong_ && record.size() + take > limit_ + slack_)
        PastTheLimit(record, name);
      if (!holdsNul_ && !tooLong_) {
        Reserve(record, record.size() + take);
        record.append(start, take);
      }
      position_ += take;
      if (stop != nullptr) {
        ++position_;
        return Ended(record, name);
      }
    }
  }

 private:
  Input &in_;
  char end_;
  // A long record gets room for the longest at once: its pages are touched
  // only as it fills them, where doubling would reserve, and copy into,
  // up to twice the limit.
  void Reserve(std::string &record, std::size_t size) const {
    constexpr std::size_t kLong = std::size_t{64} << 20;
    if (size <= kLong || record.capacity() >= limit_ + slack_) return;
    std::string room;
    room.reserve(limit_ + slack_);
    room.append(record);
    record.swap(room);
  }

  // The slack is for a CR alone: a whole record one byte past the limit
  // without one is past it too.
  template <typename Name>
  bool Ended(std::string &record, Name name) {
    if (!holdsNul_ && !tooLong_ && record.size() > limit_ &&
        !(record.size() == limit_ + 1 && record.back() == '\r'))
      PastTheLimit(record, name);
    return true;
  }

  // The run stops, or the record is dropped, its memory too, and the rest
  // of it skipped.
  template <typename Name>
  void PastTheLimit(std::string &record, Name name) {
    if (stop_) throw Failure(TooLong(name()));
    tooLong_ = true;
    std::string().swap(record);
  }

  std::size_t limit_, slack_;
  bool stop_;
  std::vector<char> buffer_;
  std::size_t position_ = 0, length_ = 0;
  bool holdsNul_ = false, tooLong_ = false;
};

class MessageRun {
 public:
  MessageRun(const MessageOptions &options, const SecretText &password, Output &out)
      : options_(options), password_(password), cipher_(password), out_(out) {}

  // `number` 0 is the message given as an argument, which is taken exactly
  // as given; a line of standard input loses the CR of a CRLF ending.
  // `refusal`: why the reader already refused the record, or empty.
  void Process(std::string record, long number, bool holdsNul,
               const std::string &refusal = std::string()) {
    const char end = options_.null ? '\0' : '\n';
    try {
      if (!refusal.empty()) throw RecordFailure(refusal);
      if (number > 0 && !options_.null && !record.empty() && record.back() == '\r')
        record.pop_back();
      if (holdsNul || record.find('\0') != std::string::npos)
        throw RecordFailure(Where(number) + " holds a NUL byte, which a message cannot carry");
      if (!record.empty())
        out_.Write(options_.decrypt ? Decrypt(record, number) : Encrypt(record, number));
    } catch (const RecordFailure &failure) {
      if (!options_.keepGoing || number == 0) throw;
      Report(failure.what());
    }
    out_.Write(&end, 1);
    ++records_;
  }

  // With --keep-going: the run's result once every record is done.
  void Finish() const {
    if (failed_ > 0)
      throw Failure(std::to_string(failed_) + " of " + std::to_string(records_) + " " +
                    (options_.null ? "records" : "lines") + " failed");
  }

 private:
  std::string Where(long number) const {
    if (number == 0) return "the message";
    return (options_.null ? "record " : "line ") + std::to_string(number);
  }

  void Report(const std::string &message) {
    ++failed_;
    Say(message);
  }

  // One message, its bytes as the library makes them: under a password and
  // as it stands, through the run's own message key; else the library.
  bool Transform(bool decrypt, bool utf8, const std::string &message, std::string &result) {
    if (!password_.empty() && !utf8)
      return decrypt ? cipher_.Decrypt(message, result) : cipher_.Encrypt(message, result);
    return ThroughLibrary(decrypt, utf8, password_, message, result);
  }

  std::string Encrypt(const std::string &record, long number) {
    if (options_.utf8 && !options_.lenient) {
      const auto *data = reinterpret_cast<const unsigned char *>(record.data());
      if (const auto bad = FirstInvalidInLocale(data, record.size()))
        throw RecordFailure(Where(number) + " is not valid " + LocaleCharset() + " text at byte " +
                            std::to_string(*bad + 1) +
                            " (the locale's character set); --lenient converts it as the "
                            "library does");
    }
    std::string result;
    if (!Transform(false, options_.utf8, record, result))
      throw RecordFailure(Where(number) + ": encryption failed: memory ran out");
    return result;
  }

  std::string Decrypt(const std::string &record, long number) {
    // The verdict reads the cipher's own bytes, before any conversion.
    std::string bytes;
    if (!Transform(true, false, record, bytes))
      throw RecordFailure(Where(number) + ": decryption failed: memory ran out");
    const bool verdict = EndsAtTerminator(record, bytes.size());
    if (!verdict) {
      if (!options_.raw) throw RecordFailure(Where(number) + ": " + kWrongPassword);
      WarnAbout(Where(number) + ": " + kWrongPassword + "; printed as it decrypts (--raw)");
    }
    // Text the locale cannot show is refused, as encrypt refuses text it
    // cannot read, never transliterated unasked.
    const auto *plain = reinterpret_cast<const unsigned char *>(bytes.data());
    if (options_.utf8 && !options_.lenient && verdict && IsValidUtf8(plain, bytes.size()))
      if (const auto bad = FirstUnrepresentableInLocale(plain, bytes.size()))
        throw RecordFailure(Where(number) + " holds a character at byte " +
                            std::to_string(*bad + 1) + " that " + LocaleCharset() +
                            " (the locale's character set) lacks; --lenient converts it as the "
                            "library does, and without --utf8 its UTF-8 bytes are written");
    std::string result = bytes;
    if (options_.utf8 && !Transform(true, true, record, result))
      throw RecordFailure(Where(number) + ": decryption failed: memory ran out");
    if (!options_.null &&
        (result.find('\n') != std::string::npos || (!result.empty() && result.back() == '\r')))
      throw RecordFailure(Where(number) +
                          " decrypts to a message with a line break, which one line cannot "
                          "carry; use -z for records ended by NUL");
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const bool invalidUtf8 = options_.utf8 && !IsValidUtf8(data, bytes.size());
    // The verdict has spoken about the password: this is about the text.
    if (invalidUtf8 || HasControlBytes(data, bytes.size())) {
      const std::string message =
          Where(number) + " decrypts to " + (invalidUtf8 ? "invalid UTF-8" : "control bytes");
      if (options_.strict) throw RecordFailure(message);
      if (verdict) WarnAbout(message);
    }
    return result;
  }

  // One line for each record it concerns.
  void WarnAbout(const std::string &message) const {
    if (!options_.quiet) Warn(message);
  }

  const MessageOptions &options_;
  const SecretText &password_;
  PasswordCipher cipher_;
  Output &out_;
  long records_ = 0, failed_ = 0;
};

}  // namespace

void RunMessage(const MessageOptions &options) {
  const bool fromStdin = !options.text || *options.text == "-";
  if (options.utf8) WarnIfNoLocale(options.quiet);
  const Secret password = ReadPassword(options.password, fromStdin, !options.decrypt);
  std::vector<NamedFile> inputs;
  if (password.file) inputs.emplace_back(*password.file, "the password file");
  std::optional<Input> in;
  if (fromStdin) {
    in.emplace("-");
    if (in->id()) inputs.emplace_back(*in->id(), "standard input");
  }
  Output out("-", inputs);
  MessageRun run(options, password.value, out);
  if (!fromStdin) {
    if (options.text->empty()) throw UsageError("the text is empty");
    run.Process(*options.text, 0, false);
  } else {
    // A decryption's input is Base64 text, which the library reads up to
    // the longest int32_t; a line may carry a CR more.
    const std::size_t limit =
        options.decrypt ? std::size_t{INT32_MAX - 1} : std::size_t{SEALWORT_MAX_MESSAGE_LENGTH};
    RecordReader reader(*in, options.null ? '\0' : '\n', limit, options.null ? 0 : 1,
                        !options.keepGoing);
    std::string record;
    long number = 1;
    const auto name = [&] { return (options.null ? "record " : "line ") + std::to_string(number); };
    for (; reader.Next(record, name); ++number)
      run.Process(record, number, reader.holdsNul(),
                  reader.tooLong() ? reader.TooLong(name()) : std::string());
  }
  out.Commit();
  run.Finish();
}

}  // namespace sealwort::cli
