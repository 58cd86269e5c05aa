// What only Windows has: the process-wide choice between the ANSI and the
// OEM code page, and advapi32's own provider.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "sealwort.h"

namespace sealwort::test {
namespace {

std::string Encrypt(int (*f)(const char *, char **), const char *message) {
  char *out = nullptr;
  if (f(message, &out) != 1) return "<failed>";
  std::string r(out);
  Sealwort_FreeBuffer(out);
  return r;
}

// Restores ANSI file functions however the test ends.
struct AnsiAfterwards {
  ~AnsiAfterwards() { SetFileApisToANSI(); }
};

TEST(FileApis, OemSwitchesTheUtf8FunctionsToTheOemCodePage) {
  AnsiAfterwards restore;
  ASSERT_EQ(GetACP(), 1252u) << "the expectations below are for code pages 1252 and 437";
  ASSERT_EQ(GetOEMCP(), 437u);
  const std::string utf8 = Encrypt(Sealwort_EncryptMessage, "\xC3\xBC");  // "ü" in UTF-8

  SetFileApisToANSI();
  EXPECT_EQ(Encrypt(Sealwort_EncryptMessageWithUTF8, "\xFC"), utf8);  // "ü" in 1252
  SetFileApisToOEM();
  EXPECT_EQ(Encrypt(Sealwort_EncryptMessageWithUTF8, "\x81"), utf8);  // "ü" in 437
  char *back = nullptr;
  ASSERT_EQ(Sealwort_DecryptMessageWithUTF8(utf8.c_str(), &back), 1);
  EXPECT_EQ(std::string(back), "\x81");
  Sealwort_FreeBuffer(back);

  unsigned char *cipher = nullptr;
  int32_t length = 0;
  const unsigned char oem[] = {0x81};
  ASSERT_EQ(Sealwort_AES_EncryptWithUTF8(oem, 1, nullptr, 0, &cipher, &length), 1);
  unsigned char *plain = nullptr;
  int32_t plainLength = 0;
  ASSERT_EQ(Sealwort_AES_Decrypt(cipher, length, nullptr, 0, &plain, &plainLength), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(plain), plainLength), "\xC3\xBC");
  Sealwort_FreeBuffer(plain);
  Sealwort_FreeBuffer(cipher);

  SetFileApisToANSI();
  ASSERT_EQ(Sealwort_DecryptMessageWithUTF8(utf8.c_str(), &back), 1);
  EXPECT_EQ(std::string(back), "\xFC");
  Sealwort_FreeBuffer(back);
}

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
