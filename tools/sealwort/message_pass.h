// One record of encrypt or decrypt, from its text to what is written for
// it: the output, the warnings and the failure, kept for the run to give
// out in input order.  A pass holds no state of its own, so any number of
// threads may run it at once.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "password_cipher.h"
#include "secret_text.h"

namespace sealwort::cli {

struct MessageRecord {
  std::string text;
  // 0 is the message given as an argument, which is taken exactly as
  // given; a line of standard input loses the CR of a CRLF ending.
  long number = 0;
  bool holdsNul = false;
  std::string refusal;  // why the reader already refused it, or empty

  // What the pass made of it: `output` counts only without a failure.
  std::string output;
  std::vector<std::string> warnings;
  std::string failure;       // this record's; -k goes on past it
  std::exception_ptr error;  // the run's: it ends, whatever -k says
};

class MessagePass {
 public:
  MessagePass(const MessageOptions &options, const SecretText &password)
      : options_(options), password_(password), cipher_(password) {}

  // "line N", "record N" or "the message".
  std::string Where(long number) const;

  // Fills the record's results; never throws.
  void Run(MessageRecord &record);

 private:
  bool Transform(bool decrypt, bool utf8, const std::string &message, std::string &result);
  void Encrypt(MessageRecord &record);
  void Decrypt(MessageRecord &record);
  void WarnAbout(MessageRecord &record, std::string message) const;

  const MessageOptions &options_;
  const SecretText &password_;
  PasswordCipher cipher_;
};

}  // namespace sealwort::cli
