// The CryptoAPI operations of the message cipher: MD5 from Crypto++, RC4
// here (Crypto++'s RC4 key schedule cost more than half of a message call).
//
// Only what a PROV_RSA_FULL verify context offers for CALG_MD5 and CALG_RC4
// is provided.  Key derivation matches the Windows providers without
// CRYPT_NO_SALT: the RC4 key is the first keylen/8 bytes of the hash value
// followed by zero salt bytes up to 16 bytes (for 40 bits: 5 + 11 zeros).
// Handles are pointers to objects of this file, checked by a tag so that a
// wrong kind of handle fails as it does on Windows instead of being misused.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <cryptopp/md5.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"
#include "platform/probe_state.h"

namespace sealwort::platform {

namespace {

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
  CryptoPP::Weak::MD5 md5;
  bool finished = false;
  BYTE value[CryptoPP::Weak::MD5::DIGESTSIZE] = {};
};

// RC4 (the ARCFOUR keystream): the permutation of 0..255 and its two
// indices, held in words: byte stores into the permutation measured a fifth
// slower per message call.
class Rc4 {
 public:
  // Every key of this provider is salted to kSaltedKeyBytes.
  explicit Rc4(const BYTE (&key)[kSaltedKeyBytes]) {
    for (std::uint32_t n = 0; n < 256; ++n) state_[n] = n;
    std::uint32_t j = 0;
    for (std::uint32_t n = 0; n < 256; ++n) {
      const std::uint32_t t = state_[n];
      j = (j + t + key[n % kSaltedKeyBytes]) & 0xFF;
      state_[n] = state_[j];
      state_[j] = t;
    }
  }
  ~Rc4() { std::memset(state_, 0, sizeof state_); }

  void Process(BYTE *data, std::size_t length) {
    std::uint32_t i = i_, j = j_;
    for (std::size_t n = 0; n < length; ++n) {
      i = (i + 1) & 0xFF;
      const std::uint32_t t = state_[i];
      j = (j + t) & 0xFF;
      const std::uint32_t u = state_[j];
      state_[i] = u;
      state_[j] = t;
      data[n] ^= static_cast<BYTE>(state_[(t + u) & 0xFF]);
    }
    i_ = i;
    j_ = j;
  }

 private:
  std::uint32_t state_[256];
  std::uint32_t i_ = 0, j_ = 0;
};

struct Key : Object {
  Key() : Object(Tag::Key) {}
  ~Key() { std::memset(material, 0, sizeof material); }
  BYTE material[kSaltedKeyBytes] = {};
  // The keystream runs on across calls with bFinal false; a final call
  // ends it, so the next call starts the keystream afresh.  Only a running
  // stream is kept here, which keeps the key small.
  std::unique_ptr<Rc4> stream;
};

constexpr DWORD kMinKeyBits = 40;
constexpr DWORD kMaxKeyBits = 128;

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

BOOL Succeed() {
  SetLastError(0);
  return TRUE;
}

// Runs `body` with allocation failures turned into NTE_NO_MEMORY, as the
// provider reports them.
template <typename Body>
BOOL Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return Fail(NTE_NO_MEMORY);
  }
}

BOOL RunStream(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL bFinal, DWORD dwFlags, BYTE *pbData,
               DWORD length) {
  Key *key = Resolve<Key>(hKey, Tag::Key);
  if (key == nullptr) return Fail(NTE_BAD_KEY);
  if (hHash != 0) return Fail(NTE_BAD_HASH);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  if (bFinal && !key->stream) {
    Rc4(key->material).Process(pbData, length);
    return Succeed();
  }
  return Guarded([&] {
    if (!key->stream) key->stream = std::make_unique<Rc4>(key->material);
    key->stream->Process(pbData, length);
    if (bFinal) key->stream.reset();
    return Succeed();
  });
}

}  // namespace

BOOL CryptAcquireContextA(HCRYPTPROV *phProv, const char *szContainer, const char *szProvider,
                          DWORD dwProvType, DWORD dwFlags) {
  if (phProv == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (dwProvType != PROV_RSA_FULL) return Fail(NTE_BAD_TYPE);
  // Only ephemeral contexts exist here: there is no key container store.
  if ((dwFlags & CRYPT_VERIFYCONTEXT) != CRYPT_VERIFYCONTEXT ||
      (dwFlags & ~(CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET)) != 0 || szContainer != nullptr)
    return Fail(NTE_BAD_FLAGS);
  if (szProvider != nullptr) return Fail(NTE_BAD_UID);
  DWORD injected = 0;
  if (probe::TakeAcquireFailure(injected)) return Fail(injected);
  auto *provider = new (std::nothrow) Provider();
  if (provider == nullptr) return Fail(NTE_NO_MEMORY);
  probe::CountAcquired();
  *phProv = reinterpret_cast<HCRYPTPROV>(provider);
  return Succeed();
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  Provider *provider = Resolve<Provider>(hProv, Tag::Provider);
  if (provider == nullptr) return Fail(NTE_BAD_UID);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  provider->tag = Tag{};
  delete provider;
  probe::CountReleased();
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
  // The upper 16 bits give the key length in bits; 0 is the default, 40.
  DWORD bits = dwFlags >> 16;
  if (bits == 0) bits = kMinKeyBits;
  if ((dwFlags & 0xFFFFu) != 0 || bits < kMinKeyBits || bits > kMaxKeyBits || bits % 8 != 0)
    return Fail(NTE_BAD_FLAGS);
  return Guarded([&] {
    if (!hash->finished) {
      hash->md5.Final(hash->value);
      hash->finished = true;
    }
    auto key = std::make_unique<Key>();
    std::memcpy(key->material, hash->value, bits / 8);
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
  return RunStream(hKey, hHash, bFinal, dwFlags, pbData, *pdwDataLen);
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL bFinal, DWORD dwFlags, BYTE *pbData,
                  DWORD *pdwDataLen) {
  if (pdwDataLen == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (*pdwDataLen > 0 && pbData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  return RunStream(hKey, hHash, bFinal, dwFlags, pbData, *pdwDataLen);
}

}  // namespace sealwort::platform
