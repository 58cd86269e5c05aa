// CBC over whole blocks, carrying the chaining block from one call to the
// next, for the one-shot and the streaming transforms, on the path this
// CPU runs fastest (cbc_paths.h), chosen once for the process; or from a
// prepared key, on the path of its making, with no key expansion.
#pragma once

#include <cstddef>

#include "aes/block.h"
#include "aes/cbc_paths.h"
#include "aes/prepared_key.h"

namespace sealwort::aes {

class CbcEncryptor {
 public:
  CbcEncryptor(const unsigned char *keyBlock, const unsigned char (&iv)[kBlockSize]) {
    const CbcDirection &direction = CurrentCbcPath().encryption;
    run_ = direction.run;
    stop_ = direction.stop;
    direction.start(state_, keyBlock, iv);
  }
  CbcEncryptor(const PreparedKey &key, const unsigned char (&iv)[kBlockSize]) {
    const CbcPreparedDirection &direction = key.path().preparedEncryption;
    run_ = direction.run;
    stop_ = direction.stop;
    direction.start(state_, key.encryption(), iv);
  }
  ~CbcEncryptor() { stop_(state_); }
  CbcEncryptor(const CbcEncryptor &) = delete;
  CbcEncryptor &operator=(const CbcEncryptor &) = delete;

  // `length` is a multiple of kBlockSize; `out` may be `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length) {
    if (length > 0) run_(state_, out, in, length);
  }

 private:
  void (*run_)(void *state, unsigned char *out, const unsigned char *in, std::size_t length);
  void (*stop_)(void *state);
  alignas(16) unsigned char state_[kCbcStateSize];
};

class CbcDecryptor {
 public:
  CbcDecryptor(const unsigned char *keyBlock, const unsigned char (&iv)[kBlockSize]) {
    const CbcDirection &direction = CurrentCbcPath().decryption;
    run_ = direction.run;
    stop_ = direction.stop;
    direction.start(state_, keyBlock, iv);
  }
  CbcDecryptor(const PreparedKey &key, const unsigned char (&iv)[kBlockSize]) {
    const CbcPreparedDirection &direction = key.path().preparedDecryption;
    run_ = direction.run;
    stop_ = direction.stop;
    direction.start(state_, key.decryption(), iv);
  }
  ~CbcDecryptor() { stop_(state_); }
  CbcDecryptor(const CbcDecryptor &) = delete;
  CbcDecryptor &operator=(const CbcDecryptor &) = delete;

  // `length` is a multiple of kBlockSize; `out` may not overlap `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length) {
    if (length > 0) run_(state_, out, in, length);
  }

 private:
  void (*run_)(void *state, unsigned char *out, const unsigned char *in, std::size_t length);
  void (*stop_)(void *state);
  alignas(16) unsigned char state_[kCbcStateSize];
};

}  // namespace sealwort::aes
