// The provider on Windows: advapi32's own CryptoAPI, the only file that
// speaks its BOOL results and last-error values.
#include "common/windows.h"
// wincrypt.h needs the types of windows.h.
#include <wincrypt.h>

#include <limits>

#include "provider/provider.h"

namespace sealwort::provider {

namespace {

// CryptDeriveKey's flags for the message cipher's RC4 key: a key length of
// 40 bits in the upper word, no other flag.
constexpr DWORD kRc4KeyFlags = 0x00280000;

// A failed call's status.  A provider that fails without setting a
// last-error value must not read as success.
Status LastError() {
  const DWORD error = ::GetLastError();
  return error != 0 ? static_cast<Status>(error) : kFail;
}

Status Acquire(Context *context) {
  HCRYPTPROV provider = 0;
  if (!::CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET))
    return LastError();
  *context = provider;
  return kOk;
}

void Release(Context context) { ::CryptReleaseContext(context, 0); }

Status DeriveKey(Context context, const unsigned char *password, std::size_t length, Key *key) {
  if (length > std::numeric_limits<DWORD>::max()) return kInvalidArg;
  HCRYPTHASH hash = 0;
  HCRYPTKEY derived = 0;
  if (::CryptCreateHash(context, CALG_MD5, 0, 0, &hash) &&
      ::CryptHashData(hash, password, static_cast<DWORD>(length), 0))
    ::CryptDeriveKey(context, CALG_RC4, hash, kRc4KeyFlags, &derived);
  const Status error = LastError();
  if (hash != 0) ::CryptDestroyHash(hash);
  if (derived == 0) return error;
  *key = derived;
  return kOk;
}

void DestroyKey(Key key) { ::CryptDestroyKey(key); }

// A final call starts the keystream afresh.  RC4 keeps the length, so the
// buffer holds the result: the size query is not asked, since providers
// have answered less than the data length for it (Wine answers 0).
Status Run(Key key, unsigned char *data, std::size_t length) {
  if (length > std::numeric_limits<DWORD>::max()) return kFail;
  DWORD done = static_cast<DWORD>(length);
  if (!::CryptEncrypt(key, 0, TRUE, 0, data, &done, static_cast<DWORD>(length))) return LastError();
  return done == length ? kOk : kFail;
}

// A CryptoAPI key holds the state of its keystream.
constexpr Provider kAdvapi32{Acquire, Release, DeriveKey, DestroyKey, Run, false};

}  // namespace

const Provider &Platform() { return kAdvapi32; }

}  // namespace sealwort::provider
