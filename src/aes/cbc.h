// CBC over whole blocks, carrying the chaining block from one call to the
// next, for the one-shot and the streaming transforms, on the path this
// CPU runs fastest (cbc_paths.h), chosen once for the process.
#pragma once

#include <cstddef>

#include "aes/block.h"
#include "aes/cbc_paths.h"

namespace sealwort::aes {

class CbcEncryptor {
 public:
  CbcEncryptor(const unsigned char *keyBlock, const unsigned char (&iv)[kBlockSize])
      : direction_(CurrentCbcPath().encryption) {
    direction_.start(state_, keyBlock, iv);
  }
  ~CbcEncryptor() { direction_.stop(state_); }
  CbcEncryptor(const CbcEncryptor &) = delete;
  CbcEncryptor &operator=(const CbcEncryptor &) = delete;

  // `length` is a multiple of kBlockSize; `out` may be `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length) {
    if (length > 0) direction_.run(state_, out, in, length);
  }

 private:
  const CbcDirection &direction_;
  alignas(16) unsigned char state_[kCbcStateSize];
};

class CbcDecryptor {
 public:
  CbcDecryptor(const unsigned char *keyBlock, const unsigned char (&iv)[kBlockSize])
      : direction_(CurrentCbcPath().decryption) {
    direction_.start(state_, keyBlock, iv);
  }
  ~CbcDecryptor() { direction_.stop(state_); }
  CbcDecryptor(const CbcDecryptor &) = delete;
  CbcDecryptor &operator=(const CbcDecryptor &) = delete;

  // `length` is a multiple of kBlockSize; `out` may not overlap `in`.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length) {
    if (length > 0) direction_.run(state_, out, in, length);
  }

 private:
  const CbcDirection &direction_;
  alignas(16) unsigned char state_[kCbcStateSize];
};

}  // namespace sealwort::aes
