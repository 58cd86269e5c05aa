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
bool Transform(bool decrypt, bool utf8, const SecretText &password, const std::string &message,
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
// none longer than `limit`.  In line mode a NUL byte makes the record one
// that cannot be a message: the rest of it is skipped unread, or, when
// `stopAtNul`, not read at all.
class RecordReader {
 public:
  RecordReader(Input &in, char end, std::size_t limit, bool stopAtNul)
      : in_(in), end_(end), limit_(limit), stopAtNul_(stopAtNul), buffer_(64 * 1024) {}

  bool holdsNul() const { return holdsNul_; }

  // `name` names the record in a failure.
  template <typename Name>
  bool Next(std::string &record, Name name) {
    record.clear();
    holdsNul_ = false;
    bool any = false;
    for (;;) {
      if (position_ == length_) {
        length_ = in_.Read(reinterpret_cast<unsigned char *>(buffer_.data()), buffer_.size());
        position_ = 0;
        if (length_ == 0) return any;
      }
      any = true;
      const char *start = buffer_.data() + position_;
      const auto *stop = static_cast<const char *>(std::memchr(start, end_, length_ - position_));
      const std::size_t take =
          stop != nullptr ? static_cast<std::size_t>(stop - start) : length_ - position_;
      if (end_ != '\0' && !holdsNul_ && std::memchr(start, '\0', take) != nullptr) {
        holdsNul_ = true;
        record.clear();
        if (stopAtNul_) return true;
      }
      if (!holdsNul_) {
        if (record.size() + take > limit_)
          throw Failure(name() + " is longer than the longest message the library takes (" +
                        std::to_string(limit_) + " bytes)");
        record.append(start, take);
      }
      position_ += take;
      if (stop != nullptr) {
        ++position_;
        return true;
      }
    }
  }

 private:
  Input &in_;
  char end_;
  std::size_t limit_;
  bool stopAtNul_;
  std::vector<char> buffer_;
  std::size_t position_ = 0, length_ = 0;
  bool holdsNul_ = false;
};

class MessageRun {
 public:
  MessageRun(const MessageOptions &options, const SecretText &password, Output &out)
      : options_(options), password_(password), out_(out) {}

  // `number` 0 is the message given as an argument, which is taken exactly
  // as given; a line of standard input loses the CR of a CRLF ending.
  void Process(std::string record, long number, bool holdsNul) {
    const char end = options_.null ? '\0' : '\n';
    try {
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
    if (!Transform(false, options_.utf8, password_, record, result))
      throw RecordFailure(Where(number) + ": encryption failed: memory ran out");
    return result;
  }

  std::string Decrypt(const std::string &record, long number) {
    // The verdict reads the cipher's own bytes, before any conversion.
    std::string bytes;
    if (!Transform(true, false, password_, record, bytes))
      throw RecordFailure(Where(number) + ": decryption failed: memory ran out");
    if (!EndsAtTerminator(record, bytes.size())) {
      if (!options_.raw) throw RecordFailure(Where(number) + ": " + kWrongPassword);
      WarnOnce(Where(number) + ": " + kWrongPassword + "; printed as it decrypts (--raw)");
    }
    std::string result = bytes;
    if (options_.utf8 && !Transform(true, true, password_, record, result))
      throw RecordFailure(Where(number) + ": decryption failed: memory ran out");
    if (!options_.null &&
        (result.find('\n') != std::string::npos || (!result.empty() && result.back() == '\r')))
      throw RecordFailure(Where(number) +
                          " decrypts to a message with a line break, which one line cannot "
                          "carry; use -z for records ended by NUL");
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const bool invalidUtf8 = options_.utf8 && !IsValidUtf8(data, bytes.size());
    if (invalidUtf8 || HasControlBytes(data, bytes.size())) {
      const std::string message =
          Where(number) + " decrypts to " + (invalidUtf8 ? "invalid UTF-8" : "control bytes") +
          ": the password (or the build's default passphrase) is probably not the one it was "
          "encrypted with";
      if (options_.strict) throw RecordFailure(message);
      WarnOnce(message);
    }
    return result;
  }

  void WarnOnce(const std::string &message) {
    if (!warned_ && !options_.quiet) Warn(message);
    warned_ = true;
  }

  const MessageOptions &options_;
  const SecretText &password_;
  Output &out_;
  bool warned_ = false;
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
        (options.decrypt ? std::size_t{INT32_MAX - 1} : std::size_t{SEALWORT_MAX_MESSAGE_LENGTH}) +
        (options.null ? 0 : 1);
    RecordReader reader(*in, options.null ? '\0' : '\n', limit, !options.keepGoing);
    std::string record;
    long number = 1;
    const auto name = [&] { return (options.null ? "record " : "line ") + std::to_string(number); };
    for (; reader.Next(record, name); ++number) run.Process(record, number, reader.holdsNul());
  }
  out.Commit();
  run.Finish();
}

}  // namespace sealwort::cli
