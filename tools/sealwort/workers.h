// Threads that run one job over a range of indices, taking one index at a
// time, with the calling thread joining in; the caller learns when the
// whole range is done.  An index is worth a fetch_add: a piece of work
// that takes microseconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sealwort::cli {

// The workers' name, as the system shows it.
inline constexpr char kThreadName[] = "sealwort-worker";

// The processors this process may run on (sched_getaffinity), within its
// cgroup's CPU quota, at least 1.
unsigned AvailableCores();

class Workers {
 public:
  // Up to `count` threads beside the calling one, fewer where the system
  // gives no more; with none the calling thread does all the work in Finish.
  explicit Workers(unsigned count);
  ~Workers();
  Workers(const Workers &) = delete;
  Workers &operator=(const Workers &) = delete;

  unsigned size() const { return static_cast<unsigned>(threads_.size()); }

  // Starts job(i) for every i < count and returns at once; `job` must not
  // throw.  The caller may do other work until Finish.
  void Start(std::size_t count, std::function<void(std::size_t)> job);
  // Works on the range with the threads, and returns once all of it is done.
  void Finish();

 private:
  void Loop();
  void Work();

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::function<void(std::size_t)> job_;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  unsigned busy_ = 0;        // threads still in this round
  std::uint64_t round_ = 0;  // which range the threads are to work on
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sealwort::cli
