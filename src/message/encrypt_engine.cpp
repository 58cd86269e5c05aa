#include "message/encrypt_engine.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "common/wipe.h"
#include "message/base64.h"

namespace sealwort::message {

namespace {

bool IsEmpty(const char *text) { return text == nullptr || *text == '\0'; }

// Ends a text within its room at `length` characters.
void EndText(HostBuffer &text, std::size_t length) {
  text.resize(length);
  text.data()[length] = '\0';
}

// Room for a text of `length` characters and the zero byte after it.
char *TextRoom(std::string &text, std::size_t length) {
  // std::string keeps a zero byte past its size by itself, so no extra room is requested.
  text.resize(length);
  return text.data();
}
// The first resize makes room for the zero byte and EndText takes it off the size again: 8
// characters need 9 bytes, while size() stays 8. This relies on a shrinking resize keeping the
// storage.
char *TextRoom(HostBuffer &text, std::size_t length) {
  text.resize(length + 1);
  EndText(text, length);
  return text.data();
}

// A derived key, destroyed when the call ends, on every path.
class KeyHandle {
 public:
  explicit KeyHandle(const provider::Provider &p) : provider_(p) {}
  KeyHandle(const KeyHandle &) = delete;
  KeyHandle &operator=(const KeyHandle &) = delete;
  ~KeyHandle() {
    // Zero means no key was stored, as after a failed derivation.
    if (key_ != 0) provider_.destroyKey(key_);
  }
  provider::Key &out() { return key_; }
  provider::Key get() const { return key_; }

 private:
  const provider::Provider &provider_;
  provider::Key key_ = 0;
};

}  // namespace

PreparedKey::~PreparedKey() {
  if (key_ != 0) provider_->destroyKey(key_);
}

CEncryptEngine::~CEncryptEngine() {
  const provider::Context context = hProv.exchange(0);
  if (context != 0) provider_.load()->release(context);
}

Status CEncryptEngine::Init() {
  std::lock_guard<Lock> hold(m_lock);
  if (hProv.load() != 0) return kOk;
  const provider::Provider &p = provider::Current();
  provider::Context context = 0;
  const Status status = p.acquire(&context);
  if (status != kOk) return status;
  provider_.store(&p);
  hProv.store(context);
  return kOk;
}

template <typename Use>
Status CEncryptEngine::WithKey(const char *password, const char *text, Use use) {
  if (hProv.load() == 0) return kFail;
  if (IsEmpty(password) || IsEmpty(text)) return kInvalidArg;
  const provider::Provider &p = *provider_.load();
  KeyHandle key(p);
  const Status status = p.deriveKey(hProv.load(), reinterpret_cast<const unsigned char *>(password),
                                    std::strlen(password), &key.out());
  if (status != kOk) return status;
  return use(key.get());
}

template <typename Use>
Status CEncryptEngine::WithKey(const PreparedKey &key, const char *text, Use use) {
  // Without a shared cipher key the stored text serves as the password, so each pass derives its
  // own key. The text of a key never prepared is empty, which the other overload turns into
  // kInvalidArg.
  if (key.key_ == 0) return WithKey(key.messageKey_.text, text, use);
  if (hProv.load() == 0) return kFail;
  if (IsEmpty(text)) return kInvalidArg;
  return use(key.key_);
}

template <typename Key, typename Text>
Status CEncryptEngine::Encrypt(const Key &key, const char *message, Text &result) {
  return WithKey(key, message, [&](provider::Key k) { return EncryptWithKey(k, message, result); });
}

template <typename Key, typename Text>
Status CEncryptEngine::Decrypt(const Key &key, const char *ciphertext, Text &result) {
  return WithKey(key, ciphertext,
                 [&](provider::Key k) { return DecryptWithKey(k, ciphertext, result); });
}

Status CEncryptEngine::EncryptString(const char *password, const char *message,
                                     HostBuffer &result) {
  return Encrypt(password, message, result);
}

Status CEncryptEngine::DecryptString(const char *password, const char *ciphertext,
                                     HostBuffer &result) {
  return Decrypt(password, ciphertext, result);
}

Status CEncryptEngine::EncryptString(const PreparedKey &key, const char *message,
                                     HostBuffer &result) {
  return Encrypt(key, message, result);
}

Status CEncryptEngine::DecryptString(const PreparedKey &key, const char *ciphertext,
                                     HostBuffer &result) {
  return Decrypt(key, ciphertext, result);
}

template <typename Text>
Status CEncryptEngine::EncryptWithKey(provider::Key key, const char *message, Text &result) {
  const std::size_t length = std::strlen(message);
  if (length > kMaxMessageLength) return kFail;
  const std::size_t plainLength = length + 1;
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[plainLength]);
  std::memcpy(bytes.get(), message, plainLength);
  if (provider_.load()->run(key, bytes.get(), plainLength) != kOk) return kFail;
  Text text;
  EncodeBase64To(bytes.get(), plainLength,
                 TextRoom(text, static_cast<std::size_t>(Base64Length(plainLength))));
  Wipe(bytes.get(), plainLength);
  result = std::move(text);
  return kOk;
}

template <typename Text>
Status CEncryptEngine::DecryptWithKey(provider::Key key, const char *ciphertext, Text &result) {
  const std::size_t length = std::strlen(ciphertext);
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return kFail;
  // Four characters decode to at most three bytes, so the text's room for
  // `length` characters holds the cipher bytes, which are deciphered there.
  Text text;
  auto *bytes = reinterpret_cast<unsigned char *>(TextRoom(text, length));
  std::int32_t decoded = 0;
  if (!DecodeBase64(ciphertext, static_cast<std::int32_t>(length), bytes, &decoded)) return kFail;
  const auto count = static_cast<std::size_t>(decoded);
  const Status status = provider_.load()->run(key, bytes, count);
  if (status != kOk) {
    Wipe(bytes, count);
    return status;
  }
  const auto message = static_cast<std::size_t>(std::find(bytes, bytes + count, 0) - bytes);
  // What follows the terminator is not the message.
  Wipe(bytes + message, count - message);
  EndText(text, message);
  result = std::move(text);
  return kOk;
}

Status CEncryptEngine::MakeMessageKey(const char *password, std::string &key) {
  // Both passes are under the password's key, and a final call starts its
  // keystream afresh, so one derived key serves the two.
  return WithKey(password, password, [&](provider::Key passwordKey) {
    // Both texts open every message of the password: wiped like it.
    std::string first, second;
    // Declared after the strings, the wipers are destroyed before them, while the buffers still
    // exist.
    const WipedOnExit wipeFirst(first), wipeSecond(second);
    Status status = EncryptWithKey(passwordKey, password, first);
    if (status != kOk) return status;
    std::reverse(first.begin(), first.end());
    // Base64 text contains no zero byte, so the strlen in EncryptWithKey sees the whole reversed
    // text.
    status = EncryptWithKey(passwordKey, first.c_str(), second);
    if (status != kOk) return status;
    std::reverse(second.begin(), second.end());
    // An 8-character password gives 12 characters in the first pass and 20 in the second, so the
    // key starts at (20 - 16) / 2 = 2. A single character gives 4 and then 8, and all 8 are kept.
    const std::size_t start =
        second.size() > kMessageKeyLength ? (second.size() - kMessageKeyLength) / 2 : 0;
    key = second.substr(start, kMessageKeyLength);
    return kOk;
  });
}

Status CEncryptEngine::PrepareKey(const char *password, PreparedKey &key) {
  std::string text;
  const WipedOnExit wipe(text);
  Status status = MakeMessageKey(password, text);
  if (status != kOk) return status;
  const provider::Provider &p = *provider_.load();
  provider::Key derived = 0;
  if (p.sharedKeys) {
    status = p.deriveKey(hProv.load(), reinterpret_cast<const unsigned char *>(text.data()),
                         text.size(), &derived);
    if (status != kOk) return status;
  }
  if (key.key_ != 0) key.provider_->destroyKey(key.key_);
  std::memcpy(key.messageKey_.text, text.c_str(), text.size() + 1);
  key.provider_ = &p;
  key.key_ = derived;
  return kOk;
}

}  // namespace sealwort::message
