#include "failure.h"

#include <unistd.h>

#include <cstring>

#include "progress.h"

namespace sealwort::cli {

void ThrowSystemError(const std::string &what, int error) {
  throw Failure(what + ": " + std::strerror(error));
}

void Warn(const std::string &message) {
  ClearProgressLine();
  const std::string line = "sealwort: warning: " + message + "\n";
  // A warning that cannot be shown changes nothing about the run.
  (void)!write(2, line.data(), line.size());
}

}  // namespace sealwort::cli
