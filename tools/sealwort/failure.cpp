#include "failure.h"

#include <atomic>
#include <cstring>

#include "write_all.h"

namespace sealwort::cli {

namespace {

std::atomic<void (*)()> g_beforeLine{nullptr};

}  // namespace

void OnSay(void (*beforeLine)()) { g_beforeLine.store(beforeLine); }

void ThrowSystemError(const std::string &what, int error) {
  throw Failure(what + ": " + std::strerror(error));
}

void Say(const std::string &message) {
  if (const auto beforeLine = g_beforeLine.load()) beforeLine();
  const std::string line = "sealwort: " + message + "\n";
  // A line that cannot be shown changes nothing about the run.
  (void)WriteAll(2, line.data(), line.size());
}

void Warn(const std::string &message) { Say("warning: " + message); }

}  // namespace sealwort::cli
