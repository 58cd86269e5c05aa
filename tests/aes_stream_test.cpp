// The streaming AES transform: for input cut into pieces of any size it
// must give the same bytes as the one-shot transform and as OpenSSL, and
// refuse every ciphertext the one-shot transform refuses.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "aes/aes_stream.h"
#include "aes/aes_transform.h"
#include "sealwort_build_config.h"
#include "support/aes_paths.h"
#include "support/bytes.h"
#include "support/openssl_reference.h"
#include "support/padding_cases.h"

namespace sealwort::test {
namespace {

const unsigned char (&kIv)[aes::kBlockSize] = config::kAesIv;

void CheckSizes();
void CheckRefusals();

// Feeds `data` through the stream in pieces of random sizes up to
// `maxPiece`, checking each Update against its stated bound.
std::optional<std::size_t> Last(std::size_t n) { return n; }
std::optional<std::size_t> Last(std::optional<std::size_t> n) { return n; }

// ...and its Final; empty where that refuses the stream.
template <typename Stream>
std::optional<Bytes> Pipe(Stream &stream, const Bytes &data, std::mt19937 &rng,
                          std::size_t maxPiece) {
  Bytes out;
  std::uniform_int_distribution<std::size_t> pieceSize(0, maxPiece);
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t piece = std::min(pieceSize(rng), data.size() - done);
    Bytes chunk(piece + aes::kBlockSize);
    const std::size_t n = stream.Update(data.data() + done, piece, chunk.data());
    EXPECT_LE(n, chunk.size());
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    done += piece;
  }
  Bytes tail(aes::kBlockSize);
  const std::optional<std::size_t> n = Last(stream.Final(tail.data()));
  if (!n) return std::nullopt;
  out.insert(out.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(*n));
  return out;
}

TEST(AesStream, MatchesOneShotAndOpenSslForPiecesOfAnySize) {
  OnEveryAesPath([] { CheckSizes(); });
}

TEST(AesStream, RefusesWhatTheOneShotTransformRefuses) {
  OnEveryAesPath([] { CheckRefusals(); });
}

void CheckSizes() {
  constexpr std::size_t kChunk = 1 << 20;  // the command's read size
  const std::size_t sizes[] = {
      0, 1, 15, 16, 17, 31, 32, 33, 4095, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 7};
  std::mt19937 rng(20261222);
  for (const std::size_t size : sizes) {
    for (const std::size_t maxPiece : {std::size_t{1}, std::size_t{40}, 3 * kChunk}) {
      if (maxPiece == 1 && size > 4095) continue;  // byte by byte only where it is quick
      SCOPED_TRACE("size " + std::to_string(size) + ", pieces up to " + std::to_string(maxPiece));
      const Bytes key = RandomBytes(rng, rng() % 33);
      const Bytes plain = RandomBytes(rng, size);
      const CryptoPP::SecByteBlock keyBlock = aes::MakeKeyBlock(key.data(), key.size());

      aes::EncryptStream encrypt(keyBlock, kIv);
      const Bytes cipher = Pipe(encrypt, plain, rng, maxPiece).value();
      const HostBuffer oneShot = aes::Encrypt(plain.data(), plain.size(), keyBlock, kIv);
      ASSERT_EQ(cipher, Bytes(oneShot.bytes(), oneShot.bytes() + oneShot.size()));
      ASSERT_EQ(cipher, OpenSslAes(true, plain, keyBlock.data(), kIv));

      aes::DecryptStream decrypt(keyBlock, kIv);
      ASSERT_EQ(Pipe(decrypt, cipher, rng, maxPiece), std::optional<Bytes>(plain));
    }
  }
}

void CheckRefusals() {
  const struct {
    const char *name;
    Bytes cipher;
  } cases[] = {
      {"0 bytes", {}},
      {"15 bytes", Bytes(15)},
      {"17 bytes", Bytes(17)},
      {"1 MiB + 1 bytes", Bytes((1 << 20) + 1)},
      {"pad count 0", CiphertextDecryptingTo(BlockEndingWith({0}))},
      {"pad count 17", CiphertextDecryptingTo(BlockEndingWith({17}))},
      {"unequal pad bytes", CiphertextDecryptingTo(BlockEndingWith({3, 2, 3}))},
  };
  const CryptoPP::SecByteBlock keyBlock = aes::MakeKeyBlock(nullptr, 0);  // as the cases' key
  std::mt19937 rng(7);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(aes::Decrypt(c.cipher.data(), c.cipher.size(), keyBlock, kIv).has_value());
    aes::DecryptStream decrypt(keyBlock, kIv);
    EXPECT_FALSE(Pipe(decrypt, c.cipher, rng, 64).has_value());
  }
}

}  // namespace
}  // namespace sealwort::test
