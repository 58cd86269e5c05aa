/*
 * Finds the smallest CPU quota that applies to a process, as a count of processors. Each line of
 * the membership text leads to a cgroup directory, from which Tightest climbs to the mount point,
 * reading the quota at each level with UnifiedQuota or CfsQuota. Both end in Processors, and an
 * empty optional means "no limit" all the way up, so an unreadable file or odd text drops out of
 * the comparison.
 */
#include "cpu_quota.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace sealwort::cli {

namespace {

// The file's first line, or nothing.
std::optional<std::string> FirstLine(const std::string &path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

// A whole decimal number, or nothing ("max", "-1", text).
std::optional<std::uint64_t> Count(const std::string &text) {
  // At most 18 digits, so std::stoull cannot overflow, nor can the sum in Processors.
  if (text.empty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoull(text);
}

std::optional<unsigned> Processors(std::optional<std::uint64_t> quota,
                                   std::optional<std::uint64_t> period) {
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  // Rounds up: 150000 of 100000 gives 249999 / 100000 = 2. The cap comes before the cast, so a
  // huge quota cannot wrap to a small number.
  const std::uint64_t n = (*quota + *period - 1) / *period;
  return static_cast<unsigned>(std::min<std::uint64_t>(n, 1u << 20));
}

// Version 2: "QUOTA PERIOD" in cpu.max.
std::optional<unsigned> UnifiedQuota(const std::string &directory) {
  const std::optional<std::string> line = FirstLine(directory + "/cpu.max");
  if (!line) return std::nullopt;
  std::istringstream words(*line);
  std::string quota, period;
  words >> quota >> period;
  return Processors(Count(quota), Count(period));
}

// Version 1: a file each.
std::optional<unsigned> CfsQuota(const std::string &directory) {
  const std::optional<std::string> quota = FirstLine(directory + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = FirstLine(directory + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  return Processors(Count(*quota), Count(*period));
}

// The cgroup at `path` under `mount`, and each one above it.
template <typename Quota>
std::optional<unsigned> Tightest(const std::string &mount, std::string path, Quota quota) {
  std::optional<unsigned> tightest;
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (const std::optional<unsigned> n = quota(mount + path); n && (!tightest || *n < *tightest))
      tightest = n;
    // The empty path is the mount point itself, tried last: "/a/b" is followed by "/a" and then
    // "".
    if (path.empty()) return tightest;
    path.erase(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  }
}

bool NamesCpu(const std::string &controllers) {
  // Compares whole names, so "cpuset" or "cpuacct" alone does not count as "cpu".
  std::istringstream names(controllers);
  for (std::string name; std::getline(names, name, ',');)
    if (name == "cpu") return true;
  return false;
}

}  // namespace

std::optional<unsigned> CgroupCpuLimit(std::string_view membership, const std::string &root) {
  std::optional<unsigned> limit;
  const auto take = [&limit](std::optional<unsigned> n) {
    if (n && (!limit || *n < *limit)) limit = n;
  };
  std::istringstream lines{std::string(membership)};
  // "ID:CONTROLLERS:PATH"; version 2's line is "0::PATH".
  for (std::string line; std::getline(lines, line);) {
    // Only the first two colons separate fields; the path may contain more.
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      take(Tightest(root, path, UnifiedQuota));
    } else if (NamesCpu(controllers)) {
      // Mounted under its controllers' names ("cpu,cpuacct"), often with
      // "cpu" a link to it.
      std::optional<unsigned> n = Tightest(root + "/" + controllers, path, CfsQuota);
      // Tried when the directory named after all the controllers gave no quota, as when only the
      // "cpu" one exists.
      if (!n && controllers != "cpu") n = Tightest(root + "/cpu", path, CfsQuota);
      take(n);
    }
  }
  return limit;
}

std::optional<unsigned> CgroupCpuLimit() {
  std::ifstream file("/proc/self/cgroup");
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return CgroupCpuLimit(text.str(), "/sys/fs/cgroup");
}

}  // namespace sealwort::cli
