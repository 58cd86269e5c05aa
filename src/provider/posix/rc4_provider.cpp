// The provider where there is no CryptoAPI: MD5 from Crypto++ and the
// project's RC4, whose key schedule is cheaper than Crypto++'s, the larger
// part of a short message call.  A context holds nothing; a key is the RC4
// permutation after the key schedule, which every pass starts from.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <cryptopp/md5.h>

#include <cstring>
#include <new>

#include "common/wipe.h"
#include "provider/provider.h"

namespace sealwort::provider {

namespace {

constexpr std::size_t kKeyBytes = 5;         // 40 bits of the hash
constexpr std::size_t kSaltedKeyBytes = 16;  // then zero salt

// What a provider reports for an allocation that failed (NTE_NO_MEMORY).
constexpr Status kNoMemory = static_cast<Status>(0x8009000Eu);

// The permutation is held in words: byte stores into it measured slower
// on long messages.
struct Rc4Key {
  ~Rc4Key() { Wipe(schedule, sizeof schedule); }
  std::uint32_t schedule[256];
};

// The key schedule of RC4 (ARCFOUR) over a copy of the identity, sixteen
// steps at a time, one per key byte.
void ScheduleRc4(const unsigned char (&key)[kSaltedKeyBytes], std::uint32_t (&state)[256]) {
  static const struct Identity {
    std::uint32_t values[256];
    constexpr Identity() : values() {
      for (std::uint32_t n = 0; n < 256; ++n) values[n] = n;
    }
  } kIdentity;
  std::memcpy(state, kIdentity.values, sizeof state);
  std::uint32_t j = 0;
  for (std::uint32_t n = 0; n < 256; n += kSaltedKeyBytes)
    for (std::uint32_t k = 0; k < kSaltedKeyBytes; ++k) {
      const std::uint32_t t = state[n + k];
      j = (j + t + key[k]) & 0xFF;
      state[n + k] = state[j];
      state[j] = t;
    }
}

Status Acquire(Context *context) {
  // Any value but 0 will do: the keys need nothing of it.
  *context = 1;
  return kOk;
}

void Release(Context) {}

Status DeriveKey(Context, const unsigned char *password, std::size_t length, Key *key) {
  auto *derived = new (std::nothrow) Rc4Key;
  if (derived == nullptr) return kNoMemory;
  unsigned char hash[CryptoPP::Weak::MD5::DIGESTSIZE];
  CryptoPP::Weak::MD5().CalculateDigest(hash, password, length);
  unsigned char material[kSaltedKeyBytes] = {};
  std::memcpy(material, hash, kKeyBytes);
  ScheduleRc4(material, derived->schedule);
  Wipe(hash, sizeof hash);
  Wipe(material, sizeof material);
  *key = reinterpret_cast<Key>(derived);
  return kOk;
}

void DestroyKey(Key key) { delete reinterpret_cast<Rc4Key *>(key); }

// The keystream of `key` from its start over one buffer.
Status Run(Key key, unsigned char *data, std::size_t length) {
  std::uint32_t state[256];
  std::memcpy(state, reinterpret_cast<const Rc4Key *>(key)->schedule, sizeof state);
  std::uint32_t i = 0;
  std::uint32_t j = 0;
  const auto next = [&state, &i, &j]() -> unsigned char {
    i = (i + 1) & 0xFF;
    const std::uint32_t t = state[i];
    j = (j + t) & 0xFF;
    const std::uint32_t u = state[j];
    state[i] = u;
    state[j] = t;
    return static_cast<unsigned char>(state[(t + u) & 0xFF]);
  };
  // Eight keystream bytes make one word to combine with the data.
  std::size_t n = 0;
  for (; n + 8 <= length; n += 8) {
    unsigned char bytes[8];
    for (unsigned char &b : bytes) b = next();
    std::uint64_t stream, word;
    std::memcpy(&stream, bytes, sizeof stream);
    std::memcpy(&word, data + n, sizeof word);
    word ^= stream;
    std::memcpy(data + n, &word, sizeof word);
  }
  for (; n < length; ++n) data[n] ^= next();
  Wipe(state, sizeof state);
  return kOk;
}

// A pass reads the key's permutation into a copy of its own.
constexpr Provider kRc4Provider{Acquire, Release, DeriveKey, DestroyKey, Run, true};

}  // namespace

const Provider &Platform() { return kRc4Provider; }

}  // namespace sealwort::provider
