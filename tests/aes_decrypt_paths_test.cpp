// Every CBC decryption path of this CPU against OpenSSL: every plaintext
// length from 0 to 4,200 bytes and those around each multiple of 512 (the
// widest loop's batch) up to 20 KiB, at random alignments, with the
// ciphertext ending at the edge of an unreadable page where the platform
// allows it; then the last and the second-last block damaged, where the
// verdict (bad padding or the same plaintext as OpenSSL's) must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "aes/aes_transform.h"
#include "sealwort_build_config.h"
#include "support/aes_paths.h"
#include "support/bytes.h"
#include "support/openssl_reference.h"

namespace sealwort::test {
namespace {

constexpr std::size_t kLongest = 20 * 1024 + 64;

// Room for the longest ciphertext and 64 bytes of misalignment, followed by
// a page that cannot be read (on POSIX): a loop that reads a byte past its
// input faults.
class Arena {
 public:
  Arena() {
#ifndef _WIN32
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size_ = (kLongest + 64 + page_ - 1) / page_ * page_;
    void *map = mmap(nullptr, size_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char *>(map);
    if (mprotect(base_ + size_, page_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
#else
    storage_.resize(kLongest + 64);
    base_ = storage_.data();
    size_ = storage_.size();
#endif
  }
  ~Arena() {
#ifndef _WIN32
    munmap(base_, size_ + page_);
#endif
  }
  Arena(const Arena &) = delete;
  Arena &operator=(const Arena &) = delete;

  // `data` copied to end at the unreadable page.
  const unsigned char *AtEnd(const Bytes &data) {
    unsigned char *at = base_ + size_ - data.size();
    std::memcpy(at, data.data(), data.size());
    return at;
  }
  // `data` copied `offset` bytes past a 64-byte boundary.
  const unsigned char *At(const Bytes &data, std::size_t offset) {
    unsigned char *at = base_ + offset;
    std::memcpy(at, data.data(), data.size());
    return at;
  }

 private:
  unsigned char *base_ = nullptr;
  std::size_t size_ = 0;
#ifndef _WIN32
  std::size_t page_ = 0;
#else
  std::vector<unsigned char> storage_;
#endif
};

std::vector<std::size_t> Lengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 4200; ++n) lengths.push_back(n);
  for (std::size_t edge = 4608; edge <= 20 * 1024; edge += 512)
    for (std::size_t delta : {0u, 1u, 15u, 16u, 17u})
      for (std::size_t n : {edge - delta, edge + delta}) lengths.push_back(n);
  return lengths;
}

// The plaintext Decrypt gives, or an empty optional where it refuses.
std::optional<Bytes> Ours(const unsigned char *data, std::size_t length,
                          const CryptoPP::SecByteBlock &keyBlock) {
  const auto plain = aes::Decrypt(data, length, keyBlock, config::kAesIv);
  if (!plain) return std::nullopt;
  return Bytes(plain->bytes(), plain->bytes() + plain->size());
}

std::optional<Bytes> OpenSsls(const Bytes &cipher, const CryptoPP::SecByteBlock &keyBlock) {
  try {
    return OpenSslAes(false, cipher, keyBlock.data(), config::kAesIv);
  } catch (const std::runtime_error &) {
    return std::nullopt;
  }
}

TEST(AesDecryptPaths, MatchOpenSslForEveryLengthAlignmentAndDamage) {
  Arena arena;
  const std::vector<std::size_t> lengths = Lengths();
  OnEveryAesPath([&] {
    std::mt19937 rng(20261225);
    for (std::size_t length : lengths) {
      SCOPED_TRACE("plaintext of " + std::to_string(length) + " bytes");
      const Bytes key = RandomBytes(rng, rng() % 33);
      const auto keyBlock = aes::MakeKeyBlock(key.data(), key.size());
      const Bytes plain = RandomBytes(rng, length);
      const Bytes cipher = OpenSslAes(true, plain, keyBlock.data(), config::kAesIv);
      ASSERT_EQ(Ours(arena.AtEnd(cipher), cipher.size(), keyBlock), plain);
      ASSERT_EQ(Ours(arena.At(cipher, rng() % 64), cipher.size(), keyBlock), plain);
      for (std::size_t back : {1u, 17u}) {
        if (back > cipher.size()) continue;
        Bytes damaged = cipher;
        damaged[damaged.size() - back] ^= static_cast<unsigned char>(1 + rng() % 255);
        ASSERT_EQ(Ours(arena.AtEnd(damaged), damaged.size(), keyBlock), OpenSsls(damaged, keyBlock))
            << "byte " << back << " from the end damaged";
      }
    }
  });
}

}  // namespace
}  // namespace sealwort::test
