// What only Windows has: advapi32's own provider, and the DLL's own
// mappings for large results.
#include <gtest/gtest.h>

#include <windows.h>
// after windows.h
#include <psapi.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

using Bytes = std::vector<unsigned char>;
constexpr unsigned char kKey[32] = {7};
constexpr std::size_t kMiB = std::size_t{1} << 20;

// A result of Sealwort_AES_Encrypt over `size` bytes, checked by
// decrypting it back.
unsigned char *Encrypted(std::size_t size) {
  std::mt19937 rng(static_cast<unsigned>(size));
  Bytes plain(size);
  for (unsigned char &b : plain) b = static_cast<unsigned char>(rng());
  unsigned char *cipher = nullptr, *back = nullptr;
  int32_t cipherLength = 0, backLength = 0;
  EXPECT_EQ(Sealwort_AES_Encrypt(plain.data(), static_cast<int32_t>(size), kKey, 32, &cipher,
                                 &cipherLength),
            1);
  EXPECT_EQ(Sealwort_AES_Decrypt(cipher, cipherLength, kKey, 32, &back, &backLength), 1);
  EXPECT_TRUE(Bytes(back, back + backLength) == plain) << size << " bytes";
  Sealwort_FreeBuffer(back);
  return cipher;
}

bool Unmapped(const unsigned char *result) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(result, &info, sizeof info) == sizeof info && info.State == MEM_FREE;
}

// The private memory the process has committed.
std::size_t Committed() {
  PROCESS_MEMORY_COUNTERS counters{};
  EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
  return counters.PagefileUsage;
}

// A fresh large mapping faults in every page: the area of the last large
// result released is kept for the next result it can hold (from half its
// size), never for one still held, and every other is unmapped.
TEST(LargeResults, TheLastReleasedAreaIsKeptForTheNextThatFits) {
  unsigned char *first = Encrypted(16 * kMiB);
  Sealwort_FreeBuffer(first);
  unsigned char *reused = Encrypted(12 * kMiB);
  EXPECT_EQ(reused, first);
  unsigned char *beside = Encrypted(12 * kMiB);
  EXPECT_NE(beside, reused);
  Sealwort_FreeBuffer(reused);
  Sealwort_FreeBuffer(beside);  // kept in place of the other
  EXPECT_TRUE(Unmapped(reused));
  EXPECT_FALSE(Unmapped(beside));
  unsigned char *huge = Encrypted(80 * kMiB);  // past what is ever kept
  Sealwort_FreeBuffer(huge);
  EXPECT_TRUE(Unmapped(huge));

  // Areas too small, too large and never kept, over and over: what stays
  // committed is at most the one kept area.
  const std::size_t before = Committed();
  for (int round = 0; round < 10; ++round)
    for (const std::size_t mib : {16u, 40u, 4u, 80u, 12u})
      Sealwort_FreeBuffer(Encrypted(mib * kMiB));
  EXPECT_LT(Committed(), before + 64 * kMiB + 4 * kMiB);
}

}  // namespace
}  // namespace sealwort::test
