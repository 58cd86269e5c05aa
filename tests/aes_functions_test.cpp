// The AES byte functions against OpenSSL, and their failure contract.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "sealwort.h"
#include "sealwort_build_config.h"
#include "support/bytes.h"
#include "support/functions.h"
#include "support/openssl_reference.h"
#include "support/padding_cases.h"

namespace sealwort::test {
namespace {

constexpr unsigned char kUntouched = 0xAB;

struct Result {
  int status;
  Bytes bytes;
};

Result Call(AesFunction function, const Bytes &data, const Bytes &key) {
  unsigned char *out = nullptr;
  int32_t length = -1;
  const int status = function(data.data(), static_cast<int32_t>(data.size()), key.data(),
                              static_cast<int32_t>(key.size()), &out, &length);
  Result result{status, {}};
  if (status == 1) {
    EXPECT_NE(out, nullptr);
    EXPECT_GE(length, 0);
    result.bytes.assign(out, out + length);
    Sealwort_FreeBuffer(out);
  }
  return result;
}

TEST(AesFunctions, MatchOpenSslForEveryLengthAndKeyLength) {
  std::mt19937 rng(20261222);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 64; ++n) lengths.push_back(n);
  lengths.push_back((1u << 20) + 5);
  for (std::size_t keyLength : {0u, 1u, 16u, 24u, 31u, 32u}) {
    const Bytes key = RandomBytes(rng, keyLength);
    const Bytes block = KeyBlock(key);
    for (std::size_t length : lengths) {
      SCOPED_TRACE("key " + std::to_string(keyLength) + ", data " + std::to_string(length));
      const Bytes plain = RandomBytes(rng, length);
      const Bytes expected = OpenSslAes(true, plain, block.data(), config::kAesIv);
      const Result encrypted = Call(Sealwort_AES_Encrypt, plain, key);
      ASSERT_EQ(encrypted.status, 1);
      ASSERT_EQ(encrypted.bytes.size(), 16 * (length / 16 + 1));
      ASSERT_EQ(Hex(encrypted.bytes), Hex(expected));
      const Result decrypted = Call(Sealwort_AES_Decrypt, encrypted.bytes, key);
      ASSERT_EQ(decrypted.status, 1);
      ASSERT_TRUE(decrypted.bytes == plain);
    }
  }
}

TEST(AesFunctions, SeededSweepAgainstOpenSsl) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const Bytes key = RandomBytes(rng, rng() % 33);
    const Bytes plain = RandomBytes(rng, rng() % 2048);
    const Bytes block = KeyBlock(key);
    const Result encrypted = Call(Sealwort_AES_Encrypt, plain, key);
    ASSERT_EQ(encrypted.status, 1);
    ASSERT_TRUE(encrypted.bytes == OpenSslAes(true, plain, block.data(), config::kAesIv))
        << "round " << round;
    // Decrypt what OpenSSL made, so the decryption is checked on its own.
    const Result decrypted = Call(Sealwort_AES_Decrypt, encrypted.bytes, key);
    ASSERT_EQ(decrypted.status, 1);
    ASSERT_TRUE(decrypted.bytes == plain) << "round " << round;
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

TEST(AesFunctions, FailuresLeaveOutputsAsTheCallerSetThem) {
  const Bytes someKey(8, 0x11);
  const Bytes plain(20, 0x22);
  struct Case {
    const char *name;
    AesFunction function;
    Bytes data;
    int32_t dataLength;  // -2: data.size()
    int32_t keyLength;   // -2: someKey.size()
  };
  const Case cases[] = {
      {"key length 33", Sealwort_AES_Encrypt, plain, -2, 33},
      {"key length 33, decrypt", Sealwort_AES_Decrypt, Bytes(16), -2, 33},
      {"negative key length", Sealwort_AES_Encrypt, plain, -2, -1},
      {"most negative key length", Sealwort_AES_Decrypt, Bytes(16), -2, INT32_MIN},
      {"negative data length", Sealwort_AES_Encrypt, plain, -1, -2},
      {"negative data length, decrypt", Sealwort_AES_Decrypt, Bytes(16), -1, -2},
      {"ciphertext too long for the result", Sealwort_AES_Encrypt, plain, 2147483632, -2},
      {"encryption at INT32_MAX", Sealwort_AES_Encrypt, plain, INT32_MAX, -2},
      {"ciphertext of 0 bytes", Sealwort_AES_Decrypt, Bytes(), -2, -2},
      {"ciphertext of 15 bytes", Sealwort_AES_Decrypt, Bytes(15), -2, -2},
      {"ciphertext of 17 bytes", Sealwort_AES_Decrypt, Bytes(17), -2, -2},
      {"pad count 0", Sealwort_AES_Decrypt, CiphertextDecryptingTo(BlockEndingWith({0})), -2, 0},
      {"pad count 17", Sealwort_AES_Decrypt, CiphertextDecryptingTo(BlockEndingWith({17})), -2, 0},
      {"unequal pad bytes", Sealwort_AES_Decrypt,
       CiphertextDecryptingTo(BlockEndingWith({3, 2, 3})), -2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char sentinel = kUntouched;
    unsigned char *out = &sentinel;
    int32_t length = 12345;
    const int32_t dataLength =
        c.dataLength == -2 ? static_cast<int32_t>(c.data.size()) : c.dataLength;
    const int32_t keyLength =
        c.keyLength == -2 ? static_cast<int32_t>(someKey.size()) : c.keyLength;
    EXPECT_EQ(c.function(c.data.data(), dataLength, someKey.data(), keyLength, &out, &length), 0);
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(length, 12345);
  }
}

TEST(AesFunctions, NullArgumentsFailBeforeAnyWork) {
  const Bytes block(16, 0x22), key(8, 0x11);
  for (const Function &f : kFunctions) {
    if (f.kind != Kind::kBytes) continue;
    SCOPED_TRACE(f.name);
    const AesFunction function = f.bytes;
    unsigned char sentinel = kUntouched;
    unsigned char *out = &sentinel;
    int32_t length = 12345;
    EXPECT_EQ(function(block.data(), 16, key.data(), 8, &out, nullptr), 0) << "pnOutLen NULL";
    EXPECT_EQ(function(nullptr, 16, key.data(), 8, &out, &length), 0) << "pData NULL";
    EXPECT_EQ(function(block.data(), 16, nullptr, 8, &out, &length), 0) << "pKey NULL";
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(length, 12345);
  }
}

TEST(AesFunctions, NullOutPointerFailsWhateverTheRest) {
  const Bytes data(16, 1);
  int32_t length = 7;
  for (AesFunction function : {Sealwort_AES_Encrypt, Sealwort_AES_Decrypt,
                               Sealwort_AES_EncryptWithUTF8, Sealwort_AES_DecryptWithUTF8}) {
    EXPECT_EQ(function(data.data(), 16, data.data(), 16, nullptr, &length), 0);
    EXPECT_EQ(function(data.data(), 16, data.data(), 33, nullptr, &length), 0);
    EXPECT_EQ(length, 7);
  }
}

TEST(AesFunctions, ValidPaddingOfEveryCountDecrypts) {
  for (unsigned char pad = 1; pad <= 16; ++pad) {
    const Bytes ciphertext = CiphertextDecryptingTo(BlockEndingWith(Bytes(pad, pad)));
    const Result result = Call(Sealwort_AES_Decrypt, ciphertext, {});
    ASSERT_EQ(result.status, 1) << int{pad};
    EXPECT_EQ(result.bytes, Bytes(16 - pad, 0x41));
  }
}

TEST(AesFunctions, WrongKeyNeverYieldsTheOriginal) {
  const Bytes plain = AsBytes("attack at dawn, bring the cheese");
  const Result encrypted = Call(Sealwort_AES_Encrypt, plain, AsBytes("right"));
  const Result decrypted = Call(Sealwort_AES_Decrypt, encrypted.bytes, AsBytes("wrong"));
  if (decrypted.status == 1) {
    EXPECT_NE(decrypted.bytes, plain);
  }
}

TEST(FreeBuffer, IgnoresNull) { Sealwort_FreeBuffer(nullptr); }

}  // namespace
}  // namespace sealwort::test
