/*
 * Spreads a range of indices over a fixed set of threads and the caller. Start publishes the job
 * under the mutex and wakes the threads; they claim indices from a shared atomic counter, and
 * Finish joins in, then waits for them. Each Start needs its Finish before the next, because Work
 * reads the job and count without the lock.
 */
#include "workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "cpu_quota.h"

namespace sealwort::cli {

unsigned AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const unsigned cores = sched_getaffinity(0, sizeof set, &set) == 0
                             ? static_cast<unsigned>(std::max(1, CPU_COUNT(&set)))
                             : std::max(1u, std::thread::hardware_concurrency());
  const std::optional<unsigned> quota = CgroupCpuLimit();
  // With 8 cores and a quota of 2 this gives 2; a quota of 0 still gives 1.
  return quota ? std::max(1u, std::min(cores, *quota)) : cores;
}

Workers::Workers(unsigned count) {
  threads_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads_.emplace_back([this] { Loop(); });
    } catch (const std::system_error &) {
      break;  // a process limit: the threads there are do the work
    }
  }
}

Workers::~Workers() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (auto &thread : threads_) thread.join();
}

void Workers::Start(std::size_t count, std::function<void(std::size_t)> job) {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    job_ = std::move(job);
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    // Counts threads, not indices: even one that gets no index checks in, so at 0 none still uses
    // job_ or count_.
    busy_ = size();
    ++round_;
  }
  work_.notify_all();
}

void Workers::Finish() {
  Work();
  std::unique_lock<std::mutex> hold(mutex_);
  done_.wait(hold, [this] { return busy_ == 0; });
}

void Workers::Work() {
  for (;;) {
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    job_(i);
  }
}

void Workers::Loop() {
  // What top -H and /proc/PID/task/*/comm show for them.
  pthread_setname_np(pthread_self(), kThreadName);
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(mutex_);
      work_.wait(hold, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
    }
    Work();
    const std::lock_guard<std::mutex> hold(mutex_);
    if (--busy_ == 0) done_.notify_all();
  }
}

}  // namespace sealwort::cli
