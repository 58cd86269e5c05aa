// Where passwords and keys come from: never the command line, which other
// users can read in the process list.  An empty source is refused rather
// than read as "none": it must never select the default passphrase.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/wipe.h"
#include "failure.h"
#include "input.h"
#include "sealwort.h"
#include "secret_text.h"

namespace sealwort::cli {

// A password is one line; nothing longer is taken for one.
inline constexpr std::size_t kMaxPasswordBytes = 4096;
inline constexpr std::size_t kMaxKeyBytes = SEALWORT_MAX_KEY_LENGTH;

// One password line, a byte at a time from `next` (false at the end), up
// to its LF and without it or a CR before it: never more than the limit
// and one byte (for the CR) is held, besides the byte order mark, and a
// longer line is a UsageError that `what` begins ("the password", "the
// first line of FILE").  With `byteOrderMark` a leading UTF-8 byte order
// mark, which Windows editors write, is not part of it.
template <typename Next>
SecretText ReadPasswordLine(Next next, const std::string &what, bool byteOrderMark) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const auto tooLong = [&what] {
    return UsageError(what + " is longer than " + std::to_string(kMaxPasswordBytes) + " bytes");
  };
  const std::size_t held = kMaxPasswordBytes + 1 + (byteOrderMark ? kByteOrderMark.size() : 0);
  SecretText line;
  char c = '\0';
  while (next(c) && c != '\n') {
    if (line.size() == held) throw tooLong();
    line.push_back(c);
  }
  Wipe(&c, sizeof c);  // the last byte read of the password
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (byteOrderMark && line.view().substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line =
        SecretText(line.view().data() + kByteOrderMark.size(), line.size() - kByteOrderMark.size());
  if (line.size() > kMaxPasswordBytes) throw tooLong();
  return line;
}

// How a key file is read: raw bytes, refusing what looks like text (a key
// written as hex, a line with its line break), as they are, or as hex text.
enum class KeyFormat { Checked, Raw, Hex };

struct SecretSource {
  std::optional<std::string> file;  // the first line (password) or the raw bytes (key); "-": stdin
  std::optional<std::string> env;   // an environment variable's value
  std::optional<std::string> hex;   // keys only: hex digits given as an option
  bool ask = false;                 // passwords only: from the terminal without echo
  KeyFormat format = KeyFormat::Checked;  // keys only: how the file is read
  bool quiet = false;                     // no warning about a file others can read
};

struct Secret {
  SecretText value;
  std::optional<FileId> file;  // the file it was read from
  std::string fileName;
};

// The password; an empty value when no source was given.  `stdinTaken`:
// standard input carries the data, so it cannot carry the password too.
// `confirm`: a password typed at the terminal is asked twice.
Secret ReadPassword(const SecretSource &source, bool stdinTaken, bool confirm);

// The AES key (0 to 32 bytes) from exactly one source.
Secret ReadKey(const SecretSource &source, bool stdinTaken);

// Hex digits to bytes; throws UsageError saying what is wrong.
SecretText DecodeHex(std::string_view hex, const std::string &what);

}  // namespace sealwort::cli
