#include "message_pass.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "encoding/codepage.h"
#include "encoding/conversion_failure.h"
#include "failure.h"
#include "message/message_check.h"
#include "record_reader.h"
#include "sealwort.h"
#include "text_checks.h"

namespace sealwort::cli {

namespace {

constexpr char kWrongPassword[] = "wrong password or damaged message";

// A problem of one record: with --keep-going the run goes on past it.
struct RecordFailure : Failure {
  using Failure::Failure;
};

// One message under the default passphrase through the library, its result
// appended to `output` and the buffer released here.
bool ThroughLibrary(bool decrypt, const char *message, std::string &output) {
  char *out = nullptr;
  if (!(decrypt ? Sealwort_DecryptMessage : Sealwort_EncryptMessage)(message, &out)) return false;
  try {
    output.append(out);
  } catch (...) {
    Sealwort_FreeBuffer(out);
    throw;
  }
  Sealwort_FreeBuffer(out);
  return true;
}

// --utf8 text through the library's own conversion, linked in, so that it
// is converted as the library converts it.  A locale the platform cannot
// convert ends the run: no other record would fare better.
template <typename Convert, typename Where>
encoding::Converted Converting(Convert convert, Where where, const char *pass) {
  try {
    return convert();
  } catch (const std::bad_alloc &) {
    throw RecordFailure(where() + ": " + pass + " failed: memory ran out");
  } catch (const encoding::ConversionFailure &failure) {
    throw Failure(std::string("the locale's character set: ") + failure.what());
  }
}

}  // namespace

std::size_t RecordLimit(const MessageOptions &options) {
  return options.decrypt ? std::size_t{INT32_MAX - 1} : std::size_t{SEALWORT_MAX_MESSAGE_LENGTH};
}

void MessageResults::Clear() {
  output.clear();
  ends.clear();
  notes.clear();
  error = nullptr;
  errorAt = 0;
}

std::string MessagePass::Where(long number) const {
  if (number == 0) return "the message";
  return (options_.null ? "record " : "line ") + std::to_string(number);
}

bool MessagePass::Run(MessageRecord &record, MessageResults &results) {
  const std::size_t index = results.ends.size();
  const std::size_t start = results.output.size();
  try {
    try {
      if (record.tooLong) throw RecordFailure(TooLong(Where(record.number), RecordLimit(options_)));
      if (record.number > 0 && !options_.null && record.length > 0 &&
          record.text[record.length - 1] == '\r')
        record.text[--record.length] = '\0';
      // Only a line can hold one: a -z record ends at it, an argument is a
      // C string.
      if (record.holdsNul)
        throw RecordFailure(Where(record.number) +
                            " holds a NUL byte, which a message cannot carry");
      if (record.length > 0) {
        if (options_.decrypt)
          Decrypt(record, results.output, results);
        else
          Encrypt(record, results.output);
      }
    } catch (const RecordFailure &failure) {
      results.output.resize(start);
      results.notes.push_back({index, true, failure.what()});
    }
    results.output.push_back(options_.null ? '\0' : '\n');
    results.ends.push_back(results.output.size());
    return true;
  } catch (...) {
    results.output.resize(start);
    results.error = std::current_exception();
    results.errorAt = index;
    return false;
  }
}

// One message's cipher bytes as the library makes them, appended to
// `output`: under a password through the run's own message key, else
// through the library.
bool MessagePass::Transform(bool decrypt, const char *message, std::string &output) {
  if (password_ == nullptr) return ThroughLibrary(decrypt, message, output);
  return decrypt ? cipher_.Decrypt(message, output) : cipher_.Encrypt(message, output);
}

void MessagePass::Encrypt(const MessageRecord &record, std::string &output) {
  const auto where = [&] { return Where(record.number); };
  const char *message = record.text;
  std::optional<encoding::Converted> utf8;
  if (options_.utf8) {
    if (!options_.lenient) {
      const auto *data = reinterpret_cast<const unsigned char *>(record.text);
      if (const auto bad = FirstInvalidInLocale(data, record.length))
        throw RecordFailure(where() + " is not valid " + LocaleCharset() + " text at byte " +
                            std::to_string(*bad + 1) +
                            " (the locale's character set); --lenient converts it as the "
                            "library does");
    }
    message =
        utf8.emplace(Converting([&] { return encoding::ToUtf8(record.text); }, where, "encryption"))
            .view()
            .data();
  }
  if (!Transform(false, message, output))
    throw RecordFailure(where() + ": encryption failed: memory ran out");
}

void MessagePass::Decrypt(const MessageRecord &record, std::string &output,
                          MessageResults &results) {
  const auto where = [&] { return Where(record.number); };
  const std::size_t start = output.size();
  // The checks read the cipher's own bytes; --utf8 converts them after.
  if (!Transform(true, record.text, output))
    throw RecordFailure(where() + ": decryption failed: memory ran out");
  const std::string_view bytes = std::string_view(output).substr(start);
  const auto *plain = reinterpret_cast<const unsigned char *>(bytes.data());
  const bool verdict =
      message::EndsAtTerminator(std::string_view(record.text, record.length), bytes.size());
  if (!verdict) {
    if (!options_.raw) throw RecordFailure(where() + ": " + kWrongPassword);
    WarnAbout(results, where() + ": " + kWrongPassword + "; printed as it decrypts (--raw)");
  }
  const bool invalidUtf8 = options_.utf8 && !IsValidUtf8(plain, bytes.size());
  // Text the locale cannot show is refused, as encrypt refuses text it
  // cannot read, never transliterated unasked.
  if (options_.utf8 && !options_.lenient && verdict && !invalidUtf8)
    if (const auto bad = FirstUnrepresentableInLocale(plain, bytes.size()))
      throw RecordFailure(where() + " holds a character at byte " + std::to_string(*bad + 1) +
                          " that " + LocaleCharset() +
                          " (the locale's character set) lacks; --lenient converts it as the "
                          "library does, and without --utf8 its UTF-8 bytes are written");
  const bool controlBytes = HasControlBytes(plain, bytes.size());
  if (options_.utf8) {
    encoding::Converted local = Converting(
        [&] { return encoding::FromUtf8Bytes(bytes.data(), bytes.size()); }, where, "decryption");
    if (local.owns()) {
      output.resize(start);
      output.append(local.view());
    }
  }
  const std::string_view written = std::string_view(output).substr(start);
  if (!options_.null && (written.find('\n') != std::string_view::npos ||
                         (!written.empty() && written.back() == '\r')))
    throw RecordFailure(where() +
                        " decrypts to a message with a line break, which one line cannot "
                        "carry; use -z for records ended by NUL");
  // The verdict has spoken about the password: this is about the text.
  if (invalidUtf8 || controlBytes) {
    const std::string message =
        where() + " decrypts to " + (invalidUtf8 ? "invalid UTF-8" : "control bytes");
    if (options_.strict) throw RecordFailure(message);
    if (verdict) WarnAbout(results, message);
  }
}

// One line for each record it concerns.
void MessagePass::WarnAbout(MessageResults &results, std::string message) const {
  if (!options_.quiet) results.notes.push_back({results.ends.size(), false, std::move(message)});
}

}  // namespace sealwort::cli
