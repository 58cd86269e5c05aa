// The library's one lock type.  On Windows it is an SRW lock: it needs no
// handle and no clean-up, where the static winpthreads behind std::mutex
// creates kernel objects that no unload of the DLL gives back.
#pragma once

#ifdef _WIN32
#include "common/windows.h"
#else
#include <mutex>
#endif

namespace sealwort {

#ifdef _WIN32
class Lock {
 public:
  Lock() = default;
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
using Lock = std::mutex;
#endif

}  // namespace sealwort
