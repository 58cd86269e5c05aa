// A password's message key, made once for any number of passes on any
// number of threads: the library's default passphrase, and the command's
// password for a run.  The first call makes the engine ready and the key;
// a failed attempt is retried by the next call, and concurrent first calls
// make one between them.  Once ready it never changes again and is only
// read, so it is held in cache lines of its own, where no write beside it
// can take them from the threads' caches.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "common/lock.h"
#include "common/wipe.h"
#include "message/encrypt_engine.h"

namespace sealwort::message {

class alignas(64) MessageKeyOnce {
 public:
  MessageKeyOnce() = default;
  MessageKeyOnce(const MessageKeyOnce &) = delete;
  MessageKeyOnce &operator=(const MessageKeyOnce &) = delete;

  // kOk when `engine` is ready and the key made, else the failed step's
  // status.  `password(scratch)` is called only while the key is being
  // made and returns the password's text, which it may write into
  // `scratch`; scratch is wiped afterwards.
  template <typename Password>
  Status Ready(CEncryptEngine &engine, const Password &password) {
    if (ready_.load(std::memory_order_acquire)) return kOk;
    const std::lock_guard<Lock> hold(making_);
    if (ready_.load(std::memory_order_relaxed)) return kOk;
    if (const Status status = engine.Init(); status != kOk) return status;
    std::string scratch;
    const WipedOnExit wipe(scratch);
    if (const Status status = engine.PrepareKey(password(scratch), key_); status != kOk)
      return status;
    ready_.store(true, std::memory_order_release);
    return kOk;
  }

  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // The key, once Ready has returned kOk.
  const PreparedKey &key() const { return key_; }
  // Held while the key is being made; never by a cipher pass.
  Lock &making() { return making_; }

 private:
  Lock making_;
  std::atomic<bool> ready_{false};
  PreparedKey key_;
};

}  // namespace sealwort::message
