#include "workers.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace sealwort::cli {

namespace {

// Short records take about a microsecond each: a chunk is worth a
// fetch_add, and small enough that no thread waits long on another.
constexpr std::size_t kChunk = 16;

}  // namespace

unsigned AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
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
    const std::size_t first = next_.fetch_add(kChunk, std::memory_order_relaxed);
    if (first >= count_) return;
    const std::size_t end = std::min(first + kChunk, count_);
    for (std::size_t i = first; i < end; ++i) job_(i);
  }
}

void Workers::Loop() {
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
