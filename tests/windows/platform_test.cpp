// What only Windows has: advapi32's own provider.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "sealwort.h"

namespace sealwort::test {
namespace {

TEST(Provider, MessageFunctionsDoNotTrustTheEncryptionSizeQuery) {
  // What this provider answers to CryptEncrypt's size query for RC4; Wine's
  // answers 0.  The ciphertext must come out right either way.
  HCRYPTPROV prov = 0;
  HCRYPTHASH hash = 0;
  HCRYPTKEY key = 0;
  ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL,
                                   CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET));
  ASSERT_TRUE(CryptCreateHash(prov, CALG_MD5, 0, 0, &hash));
  ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE *>("secret"), 6, 0));
  ASSERT_TRUE(CryptDeriveKey(prov, CALG_RC4, hash, 0x00280000, &key));
  DWORD size = 6;
  ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, nullptr, &size, 0));
  std::printf("[ provider ] CryptEncrypt size query for 6 bytes of RC4 answers %lu\n",
              static_cast<unsigned long>(size));
  CryptDestroyKey(key);
  CryptDestroyHash(hash);
  CryptReleaseContext(prov, 0);

  char *out = nullptr;
  ASSERT_EQ(Sealwort_EncryptMessageWithPassword("password", "Hello, world", &out), 1);
  EXPECT_STREQ(out, "+ipoYT4heZQnB5moMg==");
  Sealwort_FreeBuffer(out);
}

}  // namespace
}  // namespace sealwort::test
