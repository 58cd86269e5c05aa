// The CryptoAPI operations as the engine relies on them.  On Windows these
// run against advapi32 itself, so the expectations are the real provider's.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "support/bytes.h"

namespace sealwort::test {
namespace {

// The constants and types; the functions are called as platform::Name,
// since on Windows the system's own are visible too.
using namespace platform;

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::CryptAcquireContextA(&prov_, nullptr, nullptr, PROV_RSA_FULL,
                                               CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET));
  }
  void TearDown() override { EXPECT_TRUE(platform::CryptReleaseContext(prov_, 0)); }

  HCRYPTKEY Derive(const std::string &password) {
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    EXPECT_TRUE(platform::CryptCreateHash(prov_, CALG_MD5, 0, 0, &hash));
    EXPECT_TRUE(platform::CryptHashData(hash, reinterpret_cast<const BYTE *>(password.data()),
                                        static_cast<DWORD>(password.size()), 0));
    EXPECT_TRUE(platform::CryptDeriveKey(prov_, CALG_RC4, hash, 0x00280000, &key));
    EXPECT_TRUE(platform::CryptDestroyHash(hash));
    return key;
  }

  HCRYPTPROV prov_ = 0;
};

TEST_F(ProviderTest, EachFinalCallRunsTheKeystreamFromItsStart) {
  // Messages and their terminators, as the real CryptoAPI encrypts them.
  const struct {
    const char *password;
    Bytes plain;
    const char *cipher;
  } cases[] = {
      {"secret", {'h', 'e', 'l', 'l', 'o', 0}, "67af0e9668da"},
  };
  for (const auto &c : cases) {
    HCRYPTKEY key = Derive(c.password);
    for (int i = 0; i < 2; ++i) {
      Bytes data = c.plain;
      DWORD length = static_cast<DWORD>(data.size());
      ASSERT_TRUE(platform::CryptEncrypt(key, 0, TRUE, 0, data.data(), &length, length));
      EXPECT_EQ(Hex(data), c.cipher) << "final call " << i;
      ASSERT_TRUE(platform::CryptDecrypt(key, 0, TRUE, 0, data.data(), &length));
      EXPECT_EQ(data, c.plain) << "final call " << i;
    }
    EXPECT_TRUE(platform::CryptDestroyKey(key));
  }
}

#ifndef _WIN32
// What the engine never asks for fails clearly here, where advapi32 would
// serve it: a keystream run across calls, other key lengths.  (Wine's
// provider does not check the buffer length for RC4; the engine relies on
// neither answer, but this layer keeps the Windows one.)
TEST_F(ProviderTest, WhatTheEngineNeverAsksForFails) {
  HCRYPTKEY key = Derive("pw");
  BYTE data[8] = {};
  DWORD length = 8;
  EXPECT_FALSE(platform::CryptEncrypt(key, 0, TRUE, 0, data, &length, 4));
  EXPECT_EQ(platform::GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_FALSE(platform::CryptEncrypt(key, 0, FALSE, 0, data, &length, 8));
  EXPECT_EQ(platform::GetLastError(), static_cast<DWORD>(NTE_BAD_FLAGS));
  EXPECT_FALSE(platform::CryptDecrypt(key, 0, FALSE, 0, data, &length));
  EXPECT_EQ(platform::GetLastError(), static_cast<DWORD>(NTE_BAD_FLAGS));
  EXPECT_TRUE(platform::CryptDestroyKey(key));
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(platform::CryptCreateHash(prov_, CALG_MD5, 0, 0, &hash));
  for (const DWORD flags : {0x00000000u, 0x00800000u, 0x00280001u}) {
    key = 0;
    EXPECT_FALSE(platform::CryptDeriveKey(prov_, CALG_RC4, hash, flags, &key)) << flags;
    EXPECT_EQ(key, 0u);
  }
  EXPECT_TRUE(platform::CryptDestroyHash(hash));
}
#endif

TEST_F(ProviderTest, OtherAlgorithmsAndFlagsAreRefused) {
  HCRYPTHASH hash = 0;
  EXPECT_FALSE(platform::CryptCreateHash(prov_, 0x8004 /* CALG_SHA1 */ + 0x100, 0, 0, &hash));
  ASSERT_TRUE(platform::CryptCreateHash(prov_, CALG_MD5, 0, 0, &hash));
  HCRYPTKEY key = 0;
  EXPECT_FALSE(
      platform::CryptDeriveKey(prov_, 0x6610 /* CALG_AES_256 */ + 0x100, hash, 0x00280000, &key));
  EXPECT_FALSE(platform::CryptDeriveKey(prov_, CALG_RC4, hash, 0x00080000, &key));
  EXPECT_EQ(key, 0u);
  EXPECT_TRUE(platform::CryptDestroyHash(hash));
}

}  // namespace
}  // namespace sealwort::test
