// The command's operations, each over the public C interface only.
#pragma once

#include <string>

#include "secrets.h"

namespace sealwort::cli {

struct MessageOptions {
  bool decrypt = false;
  bool utf8 = false;
  SecretSource password;
  bool hasText = false;
  std::string text;  // one message, else each line of standard input
};

struct AesOptions {
  bool decrypt = false;
  bool utf8 = false;
  bool base64 = false;
  SecretSource key;
  std::string input;   // "" or "-": standard input
  std::string output;  // "" or "-": standard output
};

void RunMessage(const MessageOptions &options);
void RunAes(const AesOptions &options);

}  // namespace sealwort::cli
