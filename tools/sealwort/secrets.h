// Where passwords and keys come from: never the command line, which other
// users can read in the process list.
#pragma once

#include <string>

namespace sealwort::cli {

struct SecretSource {
  std::string file;  // the first line (password) or the raw bytes (key)
  std::string env;   // an environment variable's value
  std::string hex;   // keys only: hex digits given as an option
  bool ask = false;  // passwords only: read from the terminal without echo
  bool given() const { return !file.empty() || !env.empty() || ask || hexGiven; }
  bool hexGiven = false;
};

// The password, or "" when no source was given.
std::string ReadPassword(const SecretSource &source);

// The AES key (0 to 32 bytes) from exactly one source.
std::string ReadKey(const SecretSource &source);

// Hex digits to bytes; throws UsageError on anything else.
std::string DecodeHex(const std::string &hex, const std::string &what);

}  // namespace sealwort::cli
