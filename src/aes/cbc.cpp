/*
 * Runs CBC over whole blocks on an engine each constructor picks: AES-NI with round keys in key_,
 * or portable_, whose presence Process tests on every call. The chaining block carries over
 * between calls, so pieces must be passed in message order. Destructors wipe the round keys and
 * chain_.
 */
#include "aes/cbc.h"

#include <cstring>

#include "aes/decrypt_paths.h"
#include "common/wipe.h"

namespace sealwort::aes {

CbcEncryptor::CbcEncryptor(const CryptoPP::SecByteBlock &keyBlock,
                           const unsigned char (&iv)[kBlockSize]) {
  if (AesNiAvailable()) {
    ExpandAesNiKey(keyBlock.data(), key_);
    std::memcpy(chain_, iv, kBlockSize);
  } else {
    portable_.emplace(keyBlock.data(), iv);
  }
}

CbcEncryptor::~CbcEncryptor() {
  Wipe(key_.roundKeys, sizeof key_.roundKeys);
  Wipe(chain_, kBlockSize);
}

void CbcEncryptor::Process(unsigned char *out, const unsigned char *in, std::size_t length) {
  if (length == 0) return;
  if (portable_)
    portable_->Process(out, in, length);
  else
    EncryptCbcAesNi(key_, chain_, in, out, length);
}

CbcDecryptor::CbcDecryptor(const CryptoPP::SecByteBlock &keyBlock,
                           const unsigned char (&iv)[kBlockSize]) {
  // Copied before the branch because both engines decrypt against chain_, whereas the portable
  // encryptor is handed the IV itself.
  std::memcpy(chain_, iv, kBlockSize);
  if (!AesNiAvailable()) {
    portable_.emplace(keyBlock.data());
    return;
  }
  AesNiKey encryption;
  ExpandAesNiKey(keyBlock.data(), encryption);
  InvertAesNiKey(encryption, key_);
  // The inverted keys in key_ suffice from here on, so the stack copy of the encryption schedule
  // is wiped.
  Wipe(encryption.roundKeys, sizeof encryption.roundKeys);
}

CbcDecryptor::~CbcDecryptor() {
  Wipe(key_.roundKeys, sizeof key_.roundKeys);
  Wipe(chain_, kBlockSize);
}

void CbcDecryptor::Process(unsigned char *out, const unsigned char *in, std::size_t length) {
  if (length == 0) return;
  if (portable_)
    portable_->Process(chain_, out, in, length);
  else
    CurrentCbcDecrypt()(key_, chain_, in, out, length);
}

}  // namespace sealwort::aes
