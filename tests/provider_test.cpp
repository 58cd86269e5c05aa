// The CryptoAPI operations as the engine relies on them.  On Windows these
// run against advapi32 itself, so the expectations are the real provider's.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "support/bytes.h"
#include "support/openssl_reference.h"

namespace sealwort::test {
namespace {

using namespace platform;

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CryptAcquireContextA(&prov_, nullptr, nullptr, PROV_RSA_FULL,
                                     CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET));
  }
  void TearDown() override { EXPECT_TRUE(CryptReleaseContext(prov_, 0)); }

  HCRYPTKEY Derive(const std::string &password) {
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    EXPECT_TRUE(CryptCreateHash(prov_, CALG_MD5, 0, 0, &hash));
    EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE *>(password.data()),
                              static_cast<DWORD>(password.size()), 0));
    EXPECT_TRUE(CryptDeriveKey(prov_, CALG_RC4, hash, 0x00280000, &key));
    EXPECT_TRUE(CryptDestroyHash(hash));
    return key;
  }

  HCRYPTPROV prov_ = 0;
};

TEST_F(ProviderTest, FinalCallsRestartTheKeystreamAndOthersContinueIt) {
  const Bytes plain = AsBytes("The quick brown fox jumps over the lazy dog");
  const Bytes expected = OpenSslRc4Md5("secret", plain);
  HCRYPTKEY key = Derive("secret");
  for (int i = 0; i < 2; ++i) {
    Bytes data = plain;
    DWORD length = static_cast<DWORD>(data.size());
    ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, data.data(), &length, length));
    EXPECT_EQ(Hex(data), Hex(expected)) << "final call " << i;
  }
  Bytes data = plain;
  DWORD first = 10, rest = static_cast<DWORD>(data.size() - 10);
  ASSERT_TRUE(CryptEncrypt(key, 0, FALSE, 0, data.data(), &first, first));
  ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, data.data() + 10, &rest, rest));
  EXPECT_EQ(Hex(data), Hex(expected));
  DWORD length = static_cast<DWORD>(data.size());
  ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, data.data(), &length));
  EXPECT_EQ(data, plain);
  EXPECT_TRUE(CryptDestroyKey(key));
}

TEST_F(ProviderTest, EncryptionIntoTooSmallABufferFails) {
  HCRYPTKEY key = Derive("pw");
  BYTE data[8] = {};
  DWORD length = 8;
  EXPECT_FALSE(CryptEncrypt(key, 0, TRUE, 0, data, &length, 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_TRUE(CryptDestroyKey(key));
}

TEST_F(ProviderTest, OtherAlgorithmsAndFlagsAreRefused) {
  HCRYPTHASH hash = 0;
  EXPECT_FALSE(CryptCreateHash(prov_, 0x8004 /* CALG_SHA1 */ + 0x100, 0, 0, &hash));
  ASSERT_TRUE(CryptCreateHash(prov_, CALG_MD5, 0, 0, &hash));
  HCRYPTKEY key = 0;
  EXPECT_FALSE(CryptDeriveKey(prov_, 0x6610 /* CALG_AES_256 */ + 0x100, hash, 0x00280000, &key));
  EXPECT_FALSE(CryptDeriveKey(prov_, CALG_RC4, hash, 0x00080000, &key));
  EXPECT_EQ(key, 0u);
  EXPECT_TRUE(CryptDestroyHash(hash));
}

}  // namespace
}  // namespace sealwort::test
