// The CryptoAPI operations of the message engine, and only those: an
// ephemeral PROV_RSA_FULL context, MD5 (from Crypto++), a 40-bit RC4 key
// derived from the hash and one final encryption or decryption per call
// (RC4 here: Crypto++'s key schedule cost more than half of a message call).
// Anything else fails with the error a Windows provider gives.
//
// Key derivation matches the Windows providers without CRYPT_NO_SALT: the
// RC4 key is the first 5 bytes of the hash value followed by 11 zero salt
// bytes.  Handles are pointers to objects of this file, checked by a tag so
// that a wrong kind of handle fails instead of being misused.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <cryptopp/md5.h>
#include <cryptopp/misc.h>

#include <string.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"

namespace sealwort::platform {

namespace {

constexpr std::size_t kKeyBytes = 5;
constexpr std::size_t kSaltedKeyBytes = 16;

enum class Tag : std::uint32_t { Provider = 0x50524f56, Hash = 0x48415348, Key = 0x4b455920 };

struct Object {
  explicit Object(Tag t) : tag(t) {}
  Tag tag;
};

struct Provider : Object {
  Provider() : Object(Tag::Provider) {}
};

struct Hash : Object {
  Hash() : Object(Tag::Hash) {}
  ~Hash() { CryptoPP::SecureWipeArray(value, sizeof value); }
  CryptoPP::Weak::MD5 md5;
  bool finished = false;
  BYTE value[CryptoPP::Weak::MD5::DIGESTSIZE] = {};
};

// An RC4 key: its permutation after the key schedule, which every final
// call starts from.  The permutation is held in words: byte stores into it
// measured slower on long messages.
// Wipes an RC4 permutation.  explicit_bzero is glibc's vectorised memset
// that the optimiser may not drop: a third of the time of Crypto++'s word
// loop, and a message call wipes two to five of them.
void WipePermutation(std::uint32_t (&state)[256]) { explicit_bzero(state, sizeof state); }

struct Key : Object {
  Key() : Object(Tag::Key) {}
  ~Key() { WipePermutation(schedule); }
  std::uint32_t schedule[256] = {};
};

// The key schedule of RC4 (ARCFOUR) over a copy of the identity, sixteen
// steps at a time, one per key byte.
void ScheduleRc4(const BYTE (&key)[kSaltedKeyBytes], std::uint32_t (&state)[256]) {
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

// The RC4 keystream of `key` from its start over one buffer.
void Rc4(const Key &key, BYTE *data, std::size_t length) {
  std::uint32_t state[256];
  std::memcpy(state, key.schedule, sizeof state);
  std::uint32_t i = 0;
  std::uint32_t j = 0;
  const auto next = [&state, &i, &j]() -> BYTE {
    i = (i + 1) & 0xFF;
    const std::uint32_t t = state[i];
    j = (j + t) & 0xFF;
    const std::uint32_t u = state[j];
    state[i] = u;
    state[j] = t;
    return static_cast<BYTE>(state[(t + u) & 0xFF]);
  };
  // Eight keystream bytes make one word to combine with the data.
  std::size_t n = 0;
  for (; n + 8 <= length; n += 8) {
    BYTE bytes[8];
    for (BYTE &b : bytes) b = next();
    std::uint64_t stream, word;
    std::memcpy(&stream, bytes, sizeof stream);
    std::memcpy(&word, data + n, sizeof word);
    word ^= stream;
    std::memcpy(data + n, &word, sizeof word);
  }
  for (; n < length; ++n) data[n] ^= next();
  WipePermutation(state);
}

template <typename T>
T *Resolve(std::uintptr_t handle, Tag tag) {
  auto *object = reinterpret_cast<Object *>(handle);
  if (object == nullptr || object->tag != tag) return nullptr;
  return static_cast<T *>(object);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Success leaves the last error as it was: the engine reads it only after
// a failure, and a thread-local store per call cost 2% of a short message.
BOOL Succeed() { return TRUE; }

// Allocation failures become NTE_NO_MEMORY, as the provider reports them.
template <typename Body>
BOOL Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return Fail(NTE_NO_MEMORY);
  }
}

// One whole message: the keystream starts afresh with every final call,
// and a call that is not final (one keystream over several) is refused.
BOOL RunFinal(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL bFinal, DWORD dwFlags, BYTE *pbData,
              DWORD length) {
  Key *key = Resolve<Key>(hKey, Tag::Key);
  if (key == nullptr) return Fail(NTE_BAD_KEY);
  if (hHash != 0) return Fail(NTE_BAD_HASH);
  if (dwFlags != 0 || !bFinal) return Fail(NTE_BAD_FLAGS);
  Rc4(*key, pbData, length);
  return Succeed();
}

}  // namespace

BOOL CryptAcquireContextA(HCRYPTPROV *phProv, const char *szContainer, const char *szProvider,
                          DWORD dwProvType, DWORD dwFlags) {
  if (phProv == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (dwProvType != PROV_RSA_FULL) return Fail(NTE_BAD_TYPE);
  // Only ephemeral contexts exist here: there is no key container store.
  if (dwFlags != (CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET) || szContainer != nullptr)
    return Fail(NTE_BAD_FLAGS);
  if (szProvider != nullptr) return Fail(NTE_BAD_UID);
  auto *provider = new (std::nothrow) Provider();
  if (provider == nullptr) return Fail(NTE_NO_MEMORY);
  *phProv = reinterpret_cast<HCRYPTPROV>(provider);
  return Succeed();
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  Provider *provider = Resolve<Provider>(hProv, Tag::Provider);
  if (provider == nullptr) return Fail(NTE_BAD_UID);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  provider->tag = Tag{};
  delete provider;
  return Succeed();
}

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID algid, HCRYPTKEY hKey, DWORD dwFlags,
                     HCRYPTHASH *phHash) {
  if (Resolve<Provider>(hProv, Tag::Provider) == nullptr) return Fail(NTE_BAD_UID);
  if (phHash == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (algid != CALG_MD5) return Fail(NTE_BAD_ALGID);
  if (hKey != 0) return Fail(NTE_BAD_KEY);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  return Guarded([&] {
    *phHash = reinterpret_cast<HCRYPTHASH>(new Hash());
    return Succeed();
  });
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE *pbData, DWORD dwDataLen, DWORD dwFlags) {
  Hash *hash = Resolve<Hash>(hHash, Tag::Hash);
  if (hash == nullptr) return Fail(NTE_BAD_HASH);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  if (hash->finished) return Fail(NTE_BAD_HASH);
  if (dwDataLen > 0 && pbData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return Guarded([&] {
    hash->md5.Update(pbData, dwDataLen);
    return Succeed();
  });
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) {
  Hash *hash = Resolve<Hash>(hHash, Tag::Hash);
  if (hash == nullptr) return Fail(NTE_BAD_HASH);
  hash->tag = Tag{};
  delete hash;
  return Succeed();
}

BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID algid, HCRYPTHASH hBaseData, DWORD dwFlags,
                    HCRYPTKEY *phKey) {
  if (Resolve<Provider>(hProv, Tag::Provider) == nullptr) return Fail(NTE_BAD_UID);
  Hash *hash = Resolve<Hash>(hBaseData, Tag::Hash);
  if (hash == nullptr) return Fail(NTE_BAD_HASH);
  if (phKey == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (algid != CALG_RC4) return Fail(NTE_BAD_ALGID);
  if (dwFlags != kRc4KeyFlags) return Fail(NTE_BAD_FLAGS);
  return Guarded([&] {
    if (!hash->finished) {
      hash->md5.Final(hash->value);
      hash->finished = true;
    }
    auto key = std::make_unique<Key>();
    BYTE material[kSaltedKeyBytes] = {};
    std::memcpy(material, hash->value, kKeyBytes);
    ScheduleRc4(material, key->schedule);
    CryptoPP::SecureWipeArray(material, kSaltedKeyBytes);
    *phKey = reinterpret_cast<HCRYPTKEY>(key.release());
    return Succeed();
  });
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
  Key *key = Resolve<Key>(hKey, Tag::Key);
  if (key == nullptr) return Fail(NTE_BAD_KEY);
  key->tag = Tag{};
  delete key;
  return Succeed();
}

BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL bFinal, DWORD dwFlags, BYTE *pbData,
                  DWORD *pdwDataLen, DWORD dwBufLen) {
  if (pdwDataLen == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (Resolve<Key>(hKey, Tag::Key) == nullptr) return Fail(NTE_BAD_KEY);
  // RC4 keeps the length: the size query answers the data length itself.
  if (pbData == nullptr) return Succeed();
  if (*pdwDataLen > dwBufLen) return Fail(ERROR_MORE_DATA);
  return RunFinal(hKey, hHash, bFinal, dwFlags, pbData, *pdwDataLen);
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL bFinal, DWORD dwFlags, BYTE *pbData,
                  DWORD *pdwDataLen) {
  if (pdwDataLen == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (*pdwDataLen > 0 && pbData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return RunFinal(hKey, hHash, bFinal, dwFlags, pbData, *pdwDataLen);
}

}  // namespace sealwort::platform
