// An AES key made ready once for many values under it: its key block and
// both directions' expanded schedules, on the CBC path of its making
// (cbc_paths.h), wiped when it is released.  Each value still has its own
// chaining state, so values under one key can go through it at once from
// several threads.
#pragma once

#include <cstddef>

#include "aes/block.h"
#include "aes/cbc_paths.h"

namespace sealwort::aes {

class PreparedKey {
 public:
  // The caller's 0 to 32 key bytes, filled as FillKeyBlock fills them.
  PreparedKey(const unsigned char *key, std::size_t keyLength);
  ~PreparedKey();
  PreparedKey(const PreparedKey &) = delete;
  PreparedKey &operator=(const PreparedKey &) = delete;

  const CbcPath &path() const { return path_; }
  const unsigned char *keyBlock() const { return keyBlock_; }
  const void *encryption() const { return encryption_; }
  const void *decryption() const { return decryption_; }

 private:
  const CbcPath &path_;
  alignas(16) unsigned char keyBlock_[kKeyBlockSize];
  alignas(16) unsigned char encryption_[kCbcScheduleSize];
  alignas(16) unsigned char decryption_[kCbcScheduleSize];
};

}  // namespace sealwort::aes
