// Runs a test body on every AES path of this CPU: AES-NI where the CPU has
// it, then the portable code, with Crypto++'s AES-NI flag cleared (which
// the library's own AES-NI loop follows too).
#pragma once

#include <cryptopp/cpu.h>
#include <gtest/gtest.h>

#include "aes/aesni_cbc.h"

namespace sealwort::test {

template <typename Body>
void OnEveryAesPath(Body body) {
  {
    SCOPED_TRACE(aes::AesNiAvailable() ? "AES-NI" : "portable (no AES-NI here)");
    body();
  }
#if CRYPTOPP_AESNI_AVAILABLE
  if (!aes::AesNiAvailable()) return;
  CryptoPP::g_hasAESNI = false;
  {
    SCOPED_TRACE("portable, AES-NI masked");
    EXPECT_FALSE(aes::AesNiAvailable());
    body();
  }
  CryptoPP::g_hasAESNI = true;
#endif
}

}  // namespace sealwort::test
