// Runs a test body on every AES path of this CPU: each CBC decryption loop
// it has (VAES-256, AES-NI), one line for each it lacks, then the
// portable code, with Crypto++'s AES-NI flag cleared (which the library's
// own loops follow too).
#pragma once

#include <cryptopp/cpu.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "aes/aesni_cbc.h"
#include "aes/decrypt_paths.h"

namespace sealwort::test {

// One line, once per process, for a path this CPU lacks.
inline void ReportMissingPath(const char *name) {
  static std::set<std::string> reported;
  if (reported.insert(name).second) std::printf("[ SKIPPED  ] %s: this CPU does not run it\n", name);
}

template <typename Body>
void OnEveryAesPath(Body body) {
  for (std::size_t i = 0; i < aes::kCbcDecryptPathCount; ++i) {
    const aes::CbcDecryptPath &path = aes::kCbcDecryptPaths[i];
    if (!path.available()) {
      ReportMissingPath(path.name);
      continue;
    }
    aes::UseCbcDecryptPath(&path);
    SCOPED_TRACE(path.name);
    body();
  }
  aes::UseCbcDecryptPath(nullptr);
  if (!aes::AesNiAvailable()) {
    SCOPED_TRACE("portable (no AES-NI here)");
    body();
    return;
  }
#if CRYPTOPP_AESNI_AVAILABLE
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
