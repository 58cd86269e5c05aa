#include "failure.h"

#include <cstring>

namespace sealwort::cli {

void ThrowSystemError(const std::string &what, int error) {
  throw Failure(what + ": " + std::strerror(error));
}

}  // namespace sealwort::cli
