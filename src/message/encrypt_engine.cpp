#include "message/encrypt_engine.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "message/base64.h"
#ifdef SEALWORT_PROVIDER_PROBE
#include "platform/provider_probe.h"
#endif

namespace sealwort {

namespace p = platform;
#ifdef SEALWORT_PROVIDER_PROBE
// The test build counts the engine's contexts and can make acquiring fail.
namespace context = platform::probe;
#else
namespace context = platform;
#endif
// The platform's constants, which are macros on Windows.
using namespace platform;

namespace {

// A provider's failure as a status.  A provider that fails without setting a
// last-error value must not read as success.
Status LastErrorStatus() {
  const p::DWORD error = p::GetLastError();
  return error != 0 ? static_cast<Status>(error) : kFail;
}

bool IsEmpty(const char *text) { return text == nullptr || *text == '\0'; }

// Destroys a provider key or hash when the call ends, on every path.
template <typename T, p::BOOL (*Destroy)(T)>
class Handle {
 public:
  Handle() = default;
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  ~Handle() {
    if (value_ != 0) Destroy(value_);
  }
  T &out() { return value_; }
  T get() const { return value_; }

 private:
  T value_ = 0;
};

p::BOOL DestroyKey(p::HCRYPTKEY key) { return p::CryptDestroyKey(key); }
p::BOOL DestroyHash(p::HCRYPTHASH hash) { return p::CryptDestroyHash(hash); }

using KeyHandle = Handle<p::HCRYPTKEY, DestroyKey>;
using HashHandle = Handle<p::HCRYPTHASH, DestroyHash>;

}  // namespace

CEncryptEngine::~CEncryptEngine() {
  const p::HCRYPTPROV provider = hProv.exchange(0);
  if (provider != 0) context::CryptReleaseContext(provider, 0);
}

Status CEncryptEngine::Init() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (hProv.load() != 0) return kOk;
  p::HCRYPTPROV provider = 0;
  if (!context::CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL,
                                     CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET))
    return LastErrorStatus();
  hProv.store(provider);
  return kOk;
}

Status CEncryptEngine::DeriveKey(const char *password, p::HCRYPTKEY &key) {
  if (IsEmpty(password)) return kInvalidArg;
  const std::size_t length = std::strlen(password);
  if (length > std::numeric_limits<p::DWORD>::max()) return kInvalidArg;
  key = 0;
  HashHandle hash;
  if (p::CryptCreateHash(hProv.load(), CALG_MD5, 0, 0, &hash.out()) &&
      p::CryptHashData(hash.get(), reinterpret_cast<const p::BYTE *>(password),
                       static_cast<p::DWORD>(length), 0))
    p::CryptDeriveKey(hProv.load(), CALG_RC4, hash.get(), kRc4KeyFlags, &key);
  const Status error = LastErrorStatus();
  return key != 0 ? kOk : error;
}

template <typename Use>
Status CEncryptEngine::WithPasswordKey(const char *password, const char *text, Use use) {
  if (hProv.load() == 0) return kFail;
  if (IsEmpty(password) || IsEmpty(text)) return kInvalidArg;
  KeyHandle key;
  const Status status = DeriveKey(password, key.out());
  if (status != kOk) return status;
  return use(key.get());
}

Status CEncryptEngine::EncryptString(const char *password, const char *message,
                                     std::string &result) {
  return WithPasswordKey(password, message,
                         [&](p::HCRYPTKEY key) { return EncryptWithKey(key, message, result); });
}

Status CEncryptEngine::EncryptWithKey(p::HCRYPTKEY key, const char *message, std::string &result) {
  const std::size_t length = std::strlen(message);
  if (length > kMaxMessageLength) return kFail;
  const auto plainLength = static_cast<p::DWORD>(length + 1);

  // The size query's answer is only a hint: providers have answered less
  // than the data length for RC4 (Wine answers 0), so the buffer always
  // holds the plain bytes and the cipher length is what encryption reports.
  p::DWORD queried = plainLength;
  if (!p::CryptEncrypt(key, 0, TRUE, 0, nullptr, &queried, 0)) return kFail;
  const p::DWORD capacity = std::max(queried, plainLength);
  std::unique_ptr<p::BYTE[]> bytes(new p::BYTE[capacity]);
  std::memcpy(bytes.get(), message, plainLength);
  p::DWORD cipherLength = plainLength;
  if (!p::CryptEncrypt(key, 0, TRUE, 0, bytes.get(), &cipherLength, capacity)) return kFail;
  if (cipherLength > capacity ||
      Base64Length(cipherLength) >= std::numeric_limits<std::int32_t>::max())
    return kFail;
  return EncodeBase64(bytes.get(), static_cast<std::int32_t>(cipherLength), result) ? kOk : kFail;
}

Status CEncryptEngine::DecryptString(const char *password, const char *ciphertext,
                                     std::string &result) {
  return WithPasswordKey(password, ciphertext,
                         [&](p::HCRYPTKEY key) { return DecryptWithKey(key, ciphertext, result); });
}

Status CEncryptEngine::DecryptWithKey(p::HCRYPTKEY key, const char *ciphertext,
                                      std::string &result) {
  const std::size_t length = std::strlen(ciphertext);
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return kFail;
  // Four characters decode to at most three bytes, so `length` bytes suffice.
  std::unique_ptr<p::BYTE[]> bytes(new p::BYTE[length]);
  std::int32_t decoded = 0;
  if (!DecodeBase64(ciphertext, static_cast<std::int32_t>(length), bytes.get(), &decoded))
    return kFail;
  auto decryptedLength = static_cast<p::DWORD>(decoded);
  if (!p::CryptDecrypt(key, 0, TRUE, 0, bytes.get(), &decryptedLength)) return LastErrorStatus();
  p::BYTE *end = bytes.get() + std::min(decryptedLength, static_cast<p::DWORD>(decoded));
  const p::BYTE *zero = std::find(bytes.get(), end, p::BYTE{0});
  result.assign(reinterpret_cast<const char *>(bytes.get()),
                static_cast<std::size_t>(zero - bytes.get()));
  return kOk;
}

Status CEncryptEngine::MakeMessageKey(const char *password, std::string &key) {
  // Both passes are under the password's key, and a final call starts its
  // keystream afresh, so one derived key serves the two.
  return WithPasswordKey(password, password, [&](p::HCRYPTKEY passwordKey) {
    std::string first;
    Status status = EncryptWithKey(passwordKey, password, first);
    if (status != kOk) return status;
    std::reverse(first.begin(), first.end());
    std::string second;
    status = EncryptWithKey(passwordKey, first.c_str(), second);
    if (status != kOk) return status;
    std::reverse(second.begin(), second.end());
    constexpr std::size_t kKeyLength = 16;
    const std::size_t start = second.size() > kKeyLength ? (second.size() - kKeyLength) / 2 : 0;
    key = second.substr(start, kKeyLength);
    return kOk;
  });
}

}  // namespace sealwort
