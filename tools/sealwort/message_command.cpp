// encrypt and decrypt: one message, or one record of standard input after
// another, one record out per record in.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "commands.h"
#include "failure.h"
#include "input.h"
#include "output.h"
#include "sealwort.h"
#include "text_checks.h"

namespace sealwort::cli {

namespace {

// One message through the library; the result buffer is released here.
bool Transform(bool decrypt, bool utf8, const std::string &password, const std::string &message,
               std::string &result) {
  char *out = nullptr;
  int ok = 0;
  const char *text = message.c_str();
  if (password.empty()) {
    if (!decrypt)
      ok = utf8 ? Sealwort_EncryptMessageWithUTF8(text, &out) : Sealwort_EncryptMessage(text, &out);
    else
      ok = utf8 ? Sealwort_DecryptMessageWithUTF8(text, &out) : Sealwort_DecryptMessage(text, &out);
  } else {
    const char *pw = password.c_str();
    if (!decrypt)
      ok = utf8 ? Sealwort_EncryptMessageWithPasswordAndUTF8(pw, text, &out)
                : Sealwort_EncryptMessageWithPassword(pw, text, &out);
    else
      ok = utf8 ? Sealwort_DecryptMessageWithPasswordAndUTF8(pw, text, &out)
                : Sealwort_DecryptMessageWithPassword(pw, text, &out);
  }
  if (!ok) return false;
  result.assign(out);
  Sealwort_FreeBuffer(out);
  return true;
}

// Records of standard input, each ended by `end` (the last may lack it).
class RecordReader {
 public:
  RecordReader(Input &in, char end) : in_(in), end_(end), buffer_(64 * 1024) {}

  bool Next(std::string &record) {
    record.clear();
    bool any = false;
    for (;;) {
      if (position_ == length_) {
        length_ = in_.Read(buffer_.data(), buffer_.size());
        position_ = 0;
        if (length_ == 0) return any;
      }
      any = true;
      const unsigned char *start = buffer_.data() + position_;
      const auto *stop = static_cast<const unsigned char *>(
          std::memchr(start, static_cast<unsigned char>(end_), length_ - position_));
      const std::size_t take =
          stop != nullptr ? static_cast<std::size_t>(stop - start) : length_ - position_;
      record.append(reinterpret_cast<const char *>(start), take);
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
  std::vector<unsigned char> buffer_;
  std::size_t position_ = 0, length_ = 0;
};

class MessageRun {
 public:
  MessageRun(const MessageOptions &options, const std::string &password, Output &out)
      : options_(options), password_(password), out_(out) {}

  // `number` 0 is the message given as an argument.
  void Process(std::string record, long number) {
    const char end = options_.null ? '\0' : '\n';
    if (!options_.null && !record.empty() && record.back() == '\r') record.pop_back();
    if (record.find('\0') != std::string::npos)
      throw Failure(Where(number) + " holds a NUL byte, which a message cannot carry");
    if (!record.empty()) {
      std::string result;
      if (!Transform(options_.decrypt, options_.utf8, password_, record, result))
        throw Failure(Where(number) +
                      (options_.decrypt ? ": decryption failed" : ": encryption failed"));
      if (options_.decrypt) Check(record, result, number);
      out_.Write(result);
    }
    out_.Write(&end, 1);
  }

 private:
  std::string Where(long number) const {
    if (number == 0) return "the message";
    return (options_.null ? "record " : "line ") + std::to_string(number);
  }

  void Check(const std::string &ciphertext, const std::string &result, long number) {
    if (!options_.null &&
        (result.find('\n') != std::string::npos || (!result.empty() && result.back() == '\r')))
      throw Failure(Where(number) +
                    " decrypts to a message with a line break, which one line cannot carry; "
                    "use -z for records ended by NUL");
    // Under --utf8 the text the cipher gave is UTF-8 before it is converted.
    std::string raw;
    if (options_.utf8 && !Transform(true, false, password_, ciphertext, raw))
      throw Failure(Where(number) + ": decryption failed");
    const std::string &bytes = options_.utf8 ? raw : result;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    if (!HasControlBytes(data, bytes.size()) && (!options_.utf8 || IsValidUtf8(data, bytes.size())))
      return;
    const std::string message =
        Where(number) + " decrypts to " +
        (options_.utf8 && !IsValidUtf8(data, bytes.size()) ? "invalid UTF-8" : "control bytes") +
        ": the password (or the build's default passphrase) is probably not the one it was "
        "encrypted with";
    if (options_.strict) throw Failure(message);
    if (!warned_ && !options_.quiet) Warn(message);
    warned_ = true;
  }

  const MessageOptions &options_;
  const std::string &password_;
  Output &out_;
  bool warned_ = false;
};

}  // namespace

void RunMessage(const MessageOptions &options) {
  const bool fromStdin = !options.text || *options.text == "-";
  const Secret password = ReadPassword(options.password, fromStdin, !options.decrypt);
  std::vector<NamedFile> inputs;
  if (password.file) inputs.emplace_back(*password.file, "the password file");
  Output out("-", inputs);
  MessageRun run(options, password.value, out);
  if (!fromStdin) {
    if (options.text->empty()) throw UsageError("the text is empty");
    run.Process(*options.text, 0);
  } else {
    Input in("-");
    RecordReader reader(in, options.null ? '\0' : '\n');
    std::string record;
    for (long number = 1; reader.Next(record); ++number) run.Process(record, number);
  }
  out.Commit();
}

void Warn(const std::string &message) {
  const std::string line = "sealwort: warning: " + message + "\n";
  // A warning that cannot be shown changes nothing about the run.
  (void)!write(2, line.data(), line.size());
}

}  // namespace sealwort::cli
