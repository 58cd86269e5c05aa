// How the command reports what went wrong: one line on standard error and
// an exit status (1 for a failed operation, 2 for wrong usage).
#pragma once

#include <stdexcept>
#include <string>

namespace sealwort::cli {

struct Failure : std::runtime_error {
  Failure(const std::string &message, int exitStatus = 1)
      : std::runtime_error(message), status(exitStatus) {}
  int status;
};

struct UsageError : Failure {
  explicit UsageError(const std::string &message) : Failure(message, 2) {}
};

// A line on standard error ("sealwort: MESSAGE"), a failure's or a
// warning's; the hook set by OnSay runs first.
void Say(const std::string &message);
void Warn(const std::string &message);

// What runs before each such line: a progress line sets it to erase itself.
void OnSay(void (*beforeLine)());

// "WHAT: REASON" with the reason of the errno `error`, which the caller
// takes right after the call that failed.
[[noreturn]] void ThrowSystemError(const std::string &what, int error);

}  // namespace sealwort::cli
