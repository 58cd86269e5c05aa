// Where passwords and keys come from: never the command line, which other
// users can read in the process list.  An empty source is refused rather
// than read as "none": it must never select the default passphrase.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "input.h"
#include "sealwort.h"
#include "secret_text.h"

namespace sealwort::cli {

inline constexpr std::size_t kMaxKeyBytes = SEALWORT_MAX_KEY_LENGTH;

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
