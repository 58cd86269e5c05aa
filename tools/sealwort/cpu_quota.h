// The processors a cgroup's CPU quota allows, as `docker --cpus` and
// systemd's CPUQuota= set it: a process that may run on 15 processors for
// the time of 2 does its work as fast on 2 threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sealwort::cli {

// The tightest quota of the process's cgroup and of each cgroup above it,
// in processors rounded up, or nothing where none is set.  `membership` is
// /proc/self/cgroup's text; `root` is where the cgroup file systems are
// mounted (/sys/fs/cgroup).  Version 2's cpu.max ("QUOTA PERIOD", "max"
// for none) and version 1's cpu.cfs_quota_us and cpu.cfs_period_us (a
// quota of -1 for none) are read; a file missing or unreadable sets none.
std::optional<unsigned> CgroupCpuLimit(std::string_view membership, const std::string &root);

// The same for this process, from /proc/self/cgroup and /sys/fs/cgroup.
std::optional<unsigned> CgroupCpuLimit();

}  // namespace sealwort::cli
