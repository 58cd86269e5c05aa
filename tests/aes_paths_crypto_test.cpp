// Every CBC path of this CPU against Crypto++'s own CBC mode with PKCS #7
// padding, for builds without OpenSSL (the DLLs under Wine): plaintexts of
// every length to 600 bytes and around each multiple of 512 (the widest
// loop's batch) to 8 KiB, at random alignments, both ways, and a damaged
// last block, whose verdict must agree.
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "aes/aes_transform.h"
#include "sealwort_build_config.h"
#include "support/aes_paths.h"
#include "support/bytes.h"

namespace sealwort::test {
namespace {

// The source pumps the whole input through the filter in its constructor, so `out` is complete
// when the statement ends. The source owns the filter and the filter its sink, so neither `new`
// needs a delete. The filter's default padding for CBC is PKCS #7, and on decryption a bad pad
// throws.
std::string Reference(bool encrypt, const Bytes &in, const unsigned char *keyBlock) {
  std::string out;
  if (encrypt) {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption mode(keyBlock, 32, config::kAesIv);
    CryptoPP::StringSource(
        in.data(), in.size(), true,
        new CryptoPP::StreamTransformationFilter(mode, new CryptoPP::StringSink(out)));
  } else {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption mode(keyBlock, 32, config::kAesIv);
    CryptoPP::StringSource(
        in.data(), in.size(), true,
        new CryptoPP::StreamTransformationFilter(mode, new CryptoPP::StringSink(out)));
  }
  return out;
}

// Turns the exception for a bad pad into an empty optional, the form in which Ours gives a
// refusal, so one comparison covers both verdict and plaintext.
std::optional<std::string> ReferenceDecrypt(const Bytes &cipher, const unsigned char *keyBlock) {
  try {
    return Reference(false, cipher, keyBlock);
  } catch (const CryptoPP::Exception &) {
    return std::nullopt;
  }
}

std::optional<std::string> Ours(const unsigned char *data, std::size_t length,
                                const unsigned char *keyBlock) {
  const auto plain = aes::Decrypt(data, length, keyBlock, config::kAesIv);
  if (!plain) return std::nullopt;
  return std::string(plain->data(), plain->size());
}

TEST(AesPathsCrypto, MatchCryptoppForEveryLengthAlignmentAndDamage) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 600; ++n) lengths.push_back(n);
  for (std::size_t edge = 1024; edge <= 8 * 1024; edge += 512)
    for (std::size_t delta : {0u, 1u, 16u, 17u})
      lengths.insert(lengths.end(), {edge - delta, edge + delta});
  // The longest plaintext is 8192 + 17 = 8209 bytes, 8224 as ciphertext; at the largest offset,
  // 63, it ends at 8287, inside these 8320 bytes. Longer lengths need a larger arena.
  std::vector<unsigned char> arena(8 * 1024 + 64 + 64);
  OnEveryAesPath([&] {
    // Seeded inside the lambda, so each path gets the same keys, data and offsets.
    std::mt19937 rng(20270102);
    for (std::size_t length : lengths) {
      SCOPED_TRACE("plaintext of " + std::to_string(length) + " bytes");
      const Bytes key = RandomBytes(rng, rng() % 33);
      const aes::KeyBlock keyBlock(key.data(), key.size());
      const Bytes plain = RandomBytes(rng, length);
      const std::string expected = Reference(true, plain, keyBlock.data());
      const Bytes cipher(expected.begin(), expected.end());
      const HostBuffer encrypted =
          aes::Encrypt(plain.data(), plain.size(), keyBlock.data(), config::kAesIv);
      ASSERT_EQ(std::string(encrypted.data(), encrypted.size()), expected);
      unsigned char *at = arena.data() + rng() % 64;
      std::memcpy(at, cipher.data(), cipher.size());
      ASSERT_EQ(Ours(at, cipher.size(), keyBlock.data()),
                std::optional<std::string>(std::string(plain.begin(), plain.end())));
      Bytes damaged = cipher;
      // XOR with 1 to 255 always changes the byte. That garbles the whole last decrypted block,
      // which can still happen to end in a valid pad, such as a single 0x01, so the expected
      // verdict comes from Crypto++ and is not a fixed refusal.
      damaged[damaged.size() - 1] ^= static_cast<unsigned char>(1 + rng() % 255);
      std::memcpy(at, damaged.data(), damaged.size());
      ASSERT_EQ(Ours(at, damaged.size(), keyBlock.data()),
                ReferenceDecrypt(damaged, keyBlock.data()));
    }
  });
}

}  // namespace
}  // namespace sealwort::test
