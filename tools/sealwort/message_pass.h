// One record of encrypt or decrypt, from its text to what is written for
// it: the output and its end byte, the warnings and the failure, appended
// to the results of a run of records for the run to give out in input
// order.  A pass holds no state of its own, so any number of threads may
// run it at once, each on results of its own.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "password_cipher.h"
#include "secret_text.h"

namespace sealwort::cli {

// The longest record the library takes: a decryption's input is Base64
// text, which it reads up to the longest int32_t.
std::size_t RecordLimit(const MessageOptions &options);

struct MessageRecord {
  // Its bytes: a zero byte follows them, which the library reads as the
  // end.  A record of standard input loses the CR of a CRLF ending here.
  char *text = nullptr;
  std::size_t length = 0;
  // 0 is the message given as an argument, which is taken exactly as given.
  long number = 0;
  bool holdsNul = false;  // line mode: the reader skipped the rest of it
  bool tooLong = false;   // -k: the reader skipped all of it
};

// What the passes made of a run of records, in their order, held together
// so that a run of records' output is one piece of memory.  Each worker
// writes results of its own, never a cache line another one writes.
struct alignas(64) MessageResults {
  struct Note {
    std::size_t record;  // index in the run
    bool failure;        // else a warning
    std::string text;
  };
  std::string output;             // each record's bytes and end byte
  std::vector<std::size_t> ends;  // where each record's part ends
  std::vector<Note> notes;        // in record order
  std::exception_ptr error;       // the run's: it ends at record `errorAt`
  std::size_t errorAt = 0;

  void Clear();
};

// What every worker reads for every record sits in lines of its own, away
// from the counters and buffers that the reading thread writes as often.
class alignas(64) MessagePass {
 public:
  MessagePass(const MessageOptions &options, const SecretText &password)
      : options_(options),
        password_(password.empty() ? nullptr : password.c_str()),
        cipher_(password) {}

  // "line N", "record N" or "the message".
  std::string Where(long number) const;

  // Appends the record's results; false, with `error` set, where the run
  // must end at it.  Never throws.
  bool Run(MessageRecord &record, MessageResults &results);

 private:
  bool Transform(bool decrypt, const char *message, std::string &output);
  void Encrypt(const MessageRecord &record, std::string &output);
  void Decrypt(const MessageRecord &record, std::string &output, MessageResults &results);
  void WarnAbout(MessageResults &results, std::string message) const;

  const MessageOptions options_;
  const char *const password_;  // null: the default passphrase
  PasswordCipher cipher_;
};

}  // namespace sealwort::cli
