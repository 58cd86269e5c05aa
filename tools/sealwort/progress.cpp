#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "failure.h"
#include "process.h"
#include "write_all.h"

namespace sealwort::cli {

namespace {

constexpr auto kDelay = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(200);

// Divides by 1024 until the value is below that or the unit is TiB: 1536 gives "1.5 KiB", 1023
// stays "1023 B".
std::string Size(double bytes) {
  static const char *const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

// The line is a courtesy: a failed write to the terminal is not an error
// of the job.
void Show(const std::string &text) { (void)WriteAll(2, text.data(), text.size()); }

// The command shows one progress line at a time, from one thread.
bool g_lineShown = false;

// Erases the progress line, if one is shown, so that a message can take
// the line; the next update draws it again.
void ClearProgressLine() {
  if (!g_lineShown) return;
  Show("\r\033[K");
  g_lineShown = false;
}

}  // namespace

Progress::Progress(ProgressMode mode, std::optional<std::uint64_t> total)
    : enabled_(mode != ProgressMode::Never && !WasClosed(2) && isatty(2) == 1),
      total_(total),
      start_(Clock::now()),
      next_(mode == ProgressMode::Always ? start_ : start_ + kDelay) {
  if (enabled_) OnSay(ClearProgressLine);
}

Progress::~Progress() { Clear(); }

void Progress::Update(std::uint64_t done) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (now < next_) return;
  next_ = now + kInterval;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = "\rsealwort: " + Size(static_cast<double>(done));
  if (total_) {
    line += " / " + Size(static_cast<double>(*total_));
    // A zero total gets no percentage, which would divide by zero.
    if (*total_ > 0) line += " (" + std::to_string(done * 100 / *total_) + "%)";
  }
  if (seconds > 0) line += ", " + Size(static_cast<double>(done) / seconds) + "/s";
  // The erase removes the tail of a longer earlier line.
  Show(line + "\033[K");
  g_lineShown = true;
}

void Progress::Clear() { ClearProgressLine(); }

}  // namespace sealwort::cli
