// A progress line on standard error for long jobs: bytes done, the total
// and percentage where the size is known, and the rate.  Shown only when
// standard error is a terminal: by default once the job has run a second,
// from the start when forced.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace sealwort::cli {

enum class ProgressMode { Auto, Always, Never };

class Progress {
 public:
  Progress(ProgressMode mode, std::optional<std::uint64_t> total);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // `done` bytes of the input have been read.
  void Update(std::uint64_t done);
  // Erases the line, before anything else goes to standard error.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  std::optional<std::uint64_t> total_;
  Clock::time_point start_, next_;
};

}  // namespace sealwort::cli
