// A prepared AES key against the one-shot transform on every CBC path of
// this CPU: one key, prepared once, over a table of values and key lengths,
// must give the same ciphertexts, the same plaintexts and the same
// refusals of damaged ciphertexts, one-shot and streamed, value after value
// (no chaining state carries from one to the next).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "aes/aes_stream.h"
#include "aes/aes_transform.h"
#include "aes/prepared_key.h"
#include "sealwort_build_config.h"
#include "support/aes_paths.h"
#include "support/bytes.h"

namespace sealwort::test {
namespace {

const unsigned char (&kIv)[aes::kBlockSize] = config::kAesIv;

Bytes Of(const HostBuffer &buffer) { return Bytes(buffer.bytes(), buffer.bytes() + buffer.size()); }

std::optional<Bytes> Of(const std::optional<HostBuffer> &buffer) {
  if (!buffer) return std::nullopt;
  return Of(*buffer);
}

// The stream under the prepared key, the whole value in one piece, as the
// SQL functions run one that fits a piece.
Bytes StreamEncrypt(const aes::PreparedKey &key, const Bytes &plain) {
  aes::EncryptStream stream(key, kIv);
  Bytes out(plain.size() + 2 * aes::kBlockSize);
  std::size_t n = stream.Update(plain.data(), plain.size(), out.data());
  n += stream.Final(out.data() + n);
  out.resize(n);
  return out;
}

std::optional<Bytes> StreamDecrypt(const aes::PreparedKey &key, const Bytes &cipher) {
  aes::DecryptStream stream(key, kIv);
  Bytes out(cipher.size() + aes::kBlockSize);
  const std::size_t n = stream.Update(cipher.data(), cipher.size(), out.data());
  const std::optional<std::size_t> last = stream.Final(out.data() + n);
  if (!last) return std::nullopt;
  out.resize(n + *last);
  return out;
}

// Lengths at each loop's edges: a block, the AES-NI batch (8 blocks), the
// VAES ones (16 and 48 blocks), and a value of several batches.
const std::size_t kPlainLengths[] = {0,   1,   15,  16,  17,  31,  32,  47,  48,  63,  64,
                                     100, 127, 128, 129, 255, 256, 257, 767, 768, 769, 4103};
const std::size_t kKeyLengths[] = {0, 1, 16, 31, 32};

struct Damage {
  const char *what;
  std::size_t back;  // the byte from the end flipped, or 0 for none
  std::size_t cut;   // bytes taken off the end
};
const Damage kDamages[] = {
    {"the last byte flipped", 1, 0},  {"the second-last block's last byte flipped", 17, 0},
    {"the first byte flipped", 0, 0}, {"one byte short", 0, 1},
    {"one block short", 0, 16},
};

void CheckPath() {
  std::mt19937 rng(20270102);
  for (std::size_t keyLength : kKeyLengths) {
    const Bytes keyBytes = RandomBytes(rng, keyLength);
    const aes::PreparedKey key(keyBytes.data(), keyBytes.size());
    const auto keyBlock = aes::MakeKeyBlock(keyBytes.data(), keyBytes.size());
    ASSERT_EQ(Hex(key.keyBlock(), aes::kKeyBlockSize), Hex(keyBlock.data(), keyBlock.size()));
    for (std::size_t length : kPlainLengths) {
      SCOPED_TRACE("key of " + std::to_string(keyLength) + " bytes, value of " +
                   std::to_string(length));
      const Bytes plain = RandomBytes(rng, length);
      const Bytes cipher = Of(aes::Encrypt(plain.data(), plain.size(), keyBlock.data(), kIv));
      ASSERT_EQ(Of(aes::Encrypt(plain.data(), plain.size(), key, kIv)), cipher);
      ASSERT_EQ(StreamEncrypt(key, plain), cipher);
      ASSERT_EQ(Of(aes::Decrypt(cipher.data(), cipher.size(), key, kIv)), plain);
      ASSERT_EQ(StreamDecrypt(key, cipher), plain);
      for (const Damage &damage : kDamages) {
        SCOPED_TRACE(damage.what);
        Bytes damaged = cipher;
        if (damage.back > damaged.size()) continue;
        if (damage.back > 0) damaged[damaged.size() - damage.back] ^= 0x5a;
        if (damage.back == 0 && damage.cut == 0) damaged[0] ^= 0x01;
        damaged.resize(damaged.size() - std::min(damage.cut, damaged.size()));
        const std::optional<Bytes> expected =
            Of(aes::Decrypt(damaged.data(), damaged.size(), keyBlock.data(), kIv));
        ASSERT_EQ(Of(aes::Decrypt(damaged.data(), damaged.size(), key, kIv)), expected);
        ASSERT_EQ(StreamDecrypt(key, damaged), expected);
      }
    }
  }
}

TEST(AesPreparedKey, GivesTheOneShotBytesAndVerdictsOnEveryPath) {
  OnEveryAesPath([] { CheckPath(); });
}

// A key keeps the path it was made on: another choice made after it does
// not change what it gives.
TEST(AesPreparedKey, KeepsThePathItWasMadeOn) {
  const Bytes keyBytes = AsBytes("0123456789abcdef0123456789abcdef");
  const Bytes plain = AsBytes("a value of more than one block, and then some");
  const auto keyBlock = aes::MakeKeyBlock(keyBytes.data(), keyBytes.size());
  const Bytes cipher = Of(aes::Encrypt(plain.data(), plain.size(), keyBlock.data(), kIv));
  const aes::CbcPath &last = aes::kCbcPaths[aes::kCbcPathCount - 1];
  aes::UseCbcPath(&last);
  const aes::PreparedKey key(keyBytes.data(), keyBytes.size());
  EXPECT_EQ(&key.path(), &last);
  OnEveryAesPath([&] {
    EXPECT_EQ(Of(aes::Encrypt(plain.data(), plain.size(), key, kIv)), cipher);
    EXPECT_EQ(Of(aes::Decrypt(cipher.data(), cipher.size(), key, kIv)), plain);
  });
}

}  // namespace
}  // namespace sealwort::test
