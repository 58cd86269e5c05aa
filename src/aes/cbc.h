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

enum class CbcWay { kEncrypt, kDecrypt };

// Encrypting, `out` may be `in`; decrypting, `out` may not overlap `in`.
template <CbcWay kWay>
class CbcCipher {
 public:
  CbcCipher(const unsigned char *keyBlock, const unsigned char (&iv)[kBlockSize]) {
    const CbcPath &path = CurrentCbcPath();
    const CbcDirection &direction = kWay == CbcWay::kEncrypt ? path.encryption : path.decryption;
    run_ = direction.run;
    stop_ = direction.stop;
    direction.start(state_, keyBlock, iv);
  }
  CbcCipher(const PreparedKey &key, const unsigned char (&iv)[kBlockSize]) {
    const CbcPath &path = key.path();
    const CbcPreparedDirection &direction =
        kWay == CbcWay::kEncrypt ? path.preparedEncryption : path.preparedDecryption;
    run_ = direction.run;
    stop_ = direction.stop;
    direction.start(state_, kWay == CbcWay::kEncrypt ? key.encryption() : key.decryption(), iv);
  }
  ~CbcCipher() { stop_(state_); }
  CbcCipher(const CbcCipher &) = delete;
  CbcCipher &operator=(const CbcCipher &) = delete;

  // `length` is a multiple of kBlockSize.
  void Process(unsigned char *out, const unsigned char *in, std::size_t length) {
    if (length > 0) run_(state_, out, in, length);
  }

 private:
  void (*run_)(void *state, unsigned char *out, const unsigned char *in, std::size_t length);
  void (*stop_)(void *state);
  alignas(16) unsigned char state_[kCbcStateSize];
};

using CbcEncryptor = CbcCipher<CbcWay::kEncrypt>;
using CbcDecryptor = CbcCipher<CbcWay::kDecrypt>;

}  // namespace sealwort::aes
