// The command's operations: the ciphers through the public C interface;
// the AES commands stream plain input through the library's streaming
// transform, which gives the same bytes.
#pragma once

#include <optional>
#include <string>

#include "progress.h"
#include "secrets.h"

namespace sealwort::cli {

struct MessageOptions {
  bool decrypt = false;
  bool utf8 = false;
  bool lenient = false;       // --utf8 takes text invalid in the locale, as the library does
  bool null = false;          // records end with NUL instead of a line break
  bool strict = false;        // a decryption to control bytes or invalid UTF-8 fails
  bool raw = false;           // print what the library gives, even where the check fails
  bool keepGoing = false;     // a failing record is reported and left empty; the run goes on
  bool lineBuffered = false;  // each record's result is written once it is read
  bool quiet = false;
  unsigned threads = 0;  // for the records of standard input; 0: one a core it may use
  SecretSource password;
  std::optional<std::string> text;  // one message; absent or "-": each record of stdin
};

struct AesOptions {
  bool decrypt = false;
  bool utf8 = false;
  bool lenient = false;  // --utf8 takes text invalid in the locale, as the library does
  bool force = false;    // an existing output the user may not write is replaced
  bool base64 = false;
  bool quiet = false;
  ProgressMode progress = ProgressMode::Auto;
  SecretSource key;
  std::string input;   // "" or "-": standard input
  std::string output;  // "" or "-": standard output
};

void RunMessage(const MessageOptions &options);
void RunAes(const AesOptions &options);

}  // namespace sealwort::cli
