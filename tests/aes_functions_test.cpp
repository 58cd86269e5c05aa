// The AES byte functions against OpenSSL, and their failure contract.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "sealwort.h"
#include "sealwort_build_config.h"
#include "support/bytes.h"
#include "support/functions.h"
#include "support/openssl_reference.h"
#include "support/padding_cases.h"

namespace sealwort::test {
namespace {

// The shared Call over byte vectors.
std::optional<Bytes> Call(AesFunction function, const Bytes &data, const Bytes &key) {
  const auto result = test::Call(function, std::string(data.begin(), data.end()),
                                 std::string(key.begin(), key.end()));
  if (!result) return std::nullopt;
  return AsBytes(*result);
}

// Every length up to four blocks and a long one under every kind of key
// length, then random lengths up to 2 KiB: against OpenSSL, and back.
TEST(AesFunctions, MatchOpenSslForEveryLengthAndKeyLength) {
  std::mt19937 rng(20261222);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 64; ++n) lengths.push_back(n);
  lengths.push_back((1u << 20) + 5);
  for (int i = 0; i < 50; ++i) lengths.push_back(rng() % 2048);
  for (std::size_t keyLength : {0u, 1u, 16u, 24u, 31u, 32u}) {
    const Bytes key = RandomBytes(rng, keyLength);
    const Bytes block = KeyBlock(key);
    for (std::size_t length : lengths) {
      SCOPED_TRACE("key " + std::to_string(keyLength) + ", data " + std::to_string(length));
      const Bytes plain = RandomBytes(rng, length);
      const Bytes expected = OpenSslAes(true, plain, block.data(), config::kAesIv);
      const auto encrypted = Call(Sealwort_AES_Encrypt, plain, key);
      ASSERT_TRUE(encrypted);
      ASSERT_EQ(encrypted->size(), 16 * (length / 16 + 1));
      ASSERT_EQ(Hex(*encrypted), Hex(expected));
      // Decrypt what OpenSSL made, so the decryption is checked on its own.
      const auto decrypted = Call(Sealwort_AES_Decrypt, expected, key);
      ASSERT_TRUE(decrypted);
      ASSERT_TRUE(*decrypted == plain);
    }
  }
}

// The header's limits, which callers size their data by, are the
// library's: the ciphertext length macro for every length up to four
// blocks and past a MiB, the longest key taken and one byte more refused,
// by every AES function.
TEST(AesFunctions, TheHeadersLimitsAreTheLibrarys) {
  static_assert(SEALWORT_AES_CIPHERTEXT_LENGTH(int64_t{SEALWORT_AES_MAX_PLAINTEXT}) <= INT32_MAX);
  static_assert(SEALWORT_AES_CIPHERTEXT_LENGTH(int64_t{SEALWORT_AES_MAX_PLAINTEXT} + 1) > INT32_MAX);
  std::vector<int32_t> lengths;
  for (int32_t n = 0; n <= 64; ++n) lengths.push_back(n);
  lengths.push_back((1 << 20) + 17);
  for (const AesFunction encrypt : {Sealwort_AES_Encrypt, Sealwort_AES_EncryptWithUTF8}) {
    for (const int32_t n : lengths) {
      const auto ciphertext = Call(encrypt, Bytes(static_cast<std::size_t>(n), 'a'), Bytes{1, 2});
      ASSERT_TRUE(ciphertext) << n;
      EXPECT_EQ(ciphertext->size(), static_cast<std::size_t>(SEALWORT_AES_CIPHERTEXT_LENGTH(n))) << n;
    }
  }
  const Bytes longest(SEALWORT_MAX_KEY_LENGTH, 7), tooLong(SEALWORT_MAX_KEY_LENGTH + 1, 7);
  const auto ciphertext = Call(Sealwort_AES_Encrypt, Bytes{'h', 'i'}, longest);
  ASSERT_TRUE(ciphertext);
  EXPECT_TRUE(Call(Sealwort_AES_Decrypt, *ciphertext, longest));
  EXPECT_TRUE(Call(Sealwort_AES_DecryptWithUTF8, *ciphertext, longest));
  EXPECT_TRUE(Call(Sealwort_AES_EncryptWithUTF8, Bytes{'h', 'i'}, longest));
  for (const AesFunction f : {Sealwort_AES_Encrypt, Sealwort_AES_EncryptWithUTF8}) {
    EXPECT_FALSE(Call(f, Bytes{'h', 'i'}, tooLong));
  }
  for (const AesFunction f : {Sealwort_AES_Decrypt, Sealwort_AES_DecryptWithUTF8}) {
    EXPECT_FALSE(Call(f, *ciphertext, tooLong));
  }
}

TEST(AesFunctions, EmptyPlaintextIsOneBlockOfPadding) {
  unsigned char *out = nullptr;
  int32_t length = -1;
  ASSERT_EQ(Sealwort_AES_Encrypt(nullptr, 0, nullptr, 0, &out, &length), 1);
  ASSERT_EQ(length, 16);
  const Bytes ciphertext(out, out + length);
  Sealwort_FreeBuffer(out);
  const Bytes block = KeyBlock({});
  EXPECT_EQ(Hex(OpenSslAes(false, ciphertext, block.data(), config::kAesIv, false)),
            "10101010101010101010101010101010");

  out = nullptr;
  length = -1;
  ASSERT_EQ(Sealwort_AES_Decrypt(ciphertext.data(), 16, nullptr, 0, &out, &length), 1);
  EXPECT_EQ(length, 0);
  EXPECT_NE(out, nullptr);
  Sealwort_FreeBuffer(out);
}

TEST(AesFunctions, ValidPaddingOfEveryCountDecrypts) {
  for (unsigned char pad = 1; pad <= 16; ++pad) {
    const Bytes ciphertext = CiphertextDecryptingTo(BlockEndingWith(Bytes(pad, pad)));
    const auto result = Call(Sealwort_AES_Decrypt, ciphertext, {});
    ASSERT_TRUE(result) << int{pad};
    EXPECT_EQ(*result, Bytes(16 - pad, 0x41));
  }
}

#ifdef __linux__
// Whether the page holding `at` is mapped (msync on an unmapped page fails
// with ENOMEM).
bool Mapped(const unsigned char *at) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto *start = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(at) / page * page);
  errno = 0;
  if (msync(start, 1, MS_ASYNC) == 0) return true;
  EXPECT_EQ(errno, ENOMEM);
  return false;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

unsigned char *Encrypted(std::size_t size) {
  const Bytes plain(size, 0x5a);
  unsigned char *cipher = nullptr;
  int32_t length = 0;
  EXPECT_EQ(
      Sealwort_AES_Encrypt(plain.data(), static_cast<int32_t>(size), nullptr, 0, &cipher, &length),
      1);
  return cipher;
}

// Pages of this process's address space, mapped and resident.
std::size_t ResidentPages() {
  FILE *statm = std::fopen("/proc/self/statm", "r");
  EXPECT_NE(statm, nullptr);
  unsigned long size = 0, resident = 0;
  if (statm != nullptr) {
    EXPECT_EQ(std::fscanf(statm, "%lu %lu", &size, &resident), 2);
    std::fclose(statm);
  }
  return resident;
}

// Results of 32 MiB and more are mapped on their own: right both ways
// against OpenSSL.
TEST(AesFunctions, LargeResultsAreRight) {
  std::mt19937 rng(20261225);
  const Bytes key = RandomBytes(rng, 32);
  const Bytes plain = RandomBytes(rng, (48u << 20) + 7);
  const Bytes expected = OpenSslAes(true, plain, KeyBlock(key).data(), config::kAesIv);
  unsigned char *cipher = nullptr, *back = nullptr;
  int32_t cipherLength = 0, backLength = 0;
  ASSERT_EQ(Sealwort_AES_Encrypt(plain.data(), static_cast<int32_t>(plain.size()), key.data(), 32,
                                 &cipher, &cipherLength),
            1);
  ASSERT_EQ(Bytes(cipher, cipher + cipherLength), expected);
  ASSERT_EQ(Sealwort_AES_Decrypt(cipher, cipherLength, key.data(), 32, &back, &backLength), 1);
  ASSERT_TRUE(Bytes(back, back + backLength) == plain);
  Sealwort_FreeBuffer(cipher);
  Sealwort_FreeBuffer(back);
}

// A fresh large mapping faults in every page: the area of the last large
// result released is kept for the next result it can hold, never for one
// still held, and the one it replaces is unmapped; what stays resident is
// at most the one kept area.
TEST(AesFunctions, TheLastReleasedLargeAreaIsKeptForTheNextThatFits) {
  unsigned char *first = Encrypted(48 * kMiB);
  Sealwort_FreeBuffer(first);
  EXPECT_TRUE(Mapped(first));
  unsigned char *reused = Encrypted(40 * kMiB);
  EXPECT_EQ(reused, first);
  unsigned char *beside = Encrypted(40 * kMiB);
  EXPECT_NE(beside, reused);
  Sealwort_FreeBuffer(reused);
  Sealwort_FreeBuffer(beside);  // kept in place of the other
  EXPECT_FALSE(Mapped(reused));
  EXPECT_EQ(Encrypted(40 * kMiB), beside);
  Sealwort_FreeBuffer(beside);

  const std::size_t before = ResidentPages();
  for (int round = 0; round < 2; ++round)
    for (const std::size_t mib : {48u, 100u, 33u, 40u}) Sealwort_FreeBuffer(Encrypted(mib * kMiB));
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_LT(ResidentPages() * page, before * page + 104 * kMiB);
}
#endif

}  // namespace
}  // namespace sealwort::test
