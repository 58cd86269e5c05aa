#include "failure.h"

#include <cstring>

#include "progress.h"
#include "write_all.h"

namespace sealwort::cli {

void ThrowSystemError(const std::string &what, int error) {
  throw Failure(what + ": " + std::strerror(error));
}

void Say(const std::string &message) {
  ClearProgressLine();
  const std::string line = "sealwort: " + message + "\n";
  // A line that cannot be shown changes nothing about the run.
  (void)WriteAll(2, line.data(), line.size());
}

void Warn(const std::string &message) { Say("warning: " + message); }

}  // namespace sealwort::cli
