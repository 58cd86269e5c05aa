// The message cipher: RC4 under a 40-bit key that the provider derives from
// the MD5 hash of a password, with the cipher bytes written as Base64.
//
// Format: the message's n bytes and its terminating zero (n + 1 bytes) are
// RC4-encrypted from the start of the keystream and Base64-encoded into
// 4 * ceil((n + 1) / 3) characters.  No header, salt, IV or check value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/host_buffer.h"
#include "common/lock.h"
#include "common/status.h"
#include "common/wipe.h"
#include "provider/provider.h"
#include "sealwort.h"

namespace sealwort::message {

// Longest message whose n + 1 cipher bytes and Base64 text (with its
// terminator) still fit the format's signed 32-bit lengths.
inline constexpr std::uint64_t kMaxMessageLength = SEALWORT_MAX_MESSAGE_LENGTH;

// The longest message key MakeMessageKey makes.
inline constexpr std::size_t kMessageKeyLength = 16;

// A message key held in place, not on the heap, for one made once and read
// by every later pass: its text and zero byte, wiped when it is destroyed.
struct MessageKeyText {
  MessageKeyText() = default;
  MessageKeyText(const MessageKeyText &) = delete;
  MessageKeyText &operator=(const MessageKeyText &) = delete;
  ~MessageKeyText() { Wipe(text, sizeof text); }
  char text[kMessageKeyLength + 1] = {};
};

// A message key made ready for any number of passes: its text and, where
// the provider's keys are shared (Provider::sharedKeys), the cipher key
// derived from it, once, for every pass on every thread, where each pass
// would derive it anew.  PrepareKey sets it once; then it is only read.
class PreparedKey {
 public:
  PreparedKey() = default;
  PreparedKey(const PreparedKey &) = delete;
  PreparedKey &operator=(const PreparedKey &) = delete;
  ~PreparedKey();

  bool prepared() const { return messageKey_.text[0] != '\0'; }

 private:
  friend class CEncryptEngine;
  MessageKeyText messageKey_;
  const provider::Provider *provider_ = nullptr;  // the one that derived key_
  provider::Key key_ = 0;
};

class CEncryptEngine {
 public:
  CEncryptEngine() = default;
  CEncryptEngine(const CEncryptEngine &) = delete;
  CEncryptEngine &operator=(const CEncryptEngine &) = delete;
  // Releases the provider context, if one was acquired.
  ~CEncryptEngine();

  // Acquires the provider context from provider::Current(); a ready engine
  // stays as it is.
  Status Init();

  // Into a buffer for the host: the text, and a zero byte after it that
  // size() does not count; no copy of the result is made.  `result` is
  // written only when the status is 0.  A null or empty argument gives
  // kInvalidArg, an engine without a context kFail (tested first).
  Status EncryptString(const char *password, const char *message, HostBuffer &result);
  // Decrypts up to the first zero byte.  A wrong password is not detected.
  Status DecryptString(const char *password, const char *ciphertext, HostBuffer &result);

  // The message key of a password: the password encrypted under itself, the
  // text reversed, encrypted again under the password and reversed again;
  // its middle 16 characters (all of it when shorter).
  Status MakeMessageKey(const char *password, std::string &key);
  // The message key of `password` made ready in `key`, which is written
  // only when the status is 0 and must not be in use.
  Status PrepareKey(const char *password, PreparedKey &key);
  // Passes under a prepared key, as the forms above under its message key;
  // a key never prepared gives kInvalidArg.
  Status EncryptString(const PreparedKey &key, const char *message, HostBuffer &result);
  Status DecryptString(const PreparedKey &key, const char *ciphertext, HostBuffer &result);

 private:
  // Runs `use` on the key derived from `password`, after the checks every
  // pass makes: kFail without a context (first), kInvalidArg for a null or
  // empty `password` or `text`.  The key is destroyed afterwards.
  template <typename Use>
  Status WithKey(const char *password, const char *text, Use use);
  // The same with a prepared key's cipher key, or its message key's.
  template <typename Use>
  Status WithKey(const PreparedKey &key, const char *text, Use use);
  // One pass under either kind of key, into either kind of text.
  template <typename Key, typename Text>
  Status Encrypt(const Key &key, const char *message, Text &result);
  template <typename Key, typename Text>
  Status Decrypt(const Key &key, const char *ciphertext, Text &result);
  template <typename Text>
  Status EncryptWithKey(provider::Key key, const char *message, Text &result);
  template <typename Text>
  Status DecryptWithKey(provider::Key key, const char *ciphertext, Text &result);

  Lock m_lock;
  std::atomic<provider::Context> hProv{0};
  // The provider hProv came from, which releases it.
  std::atomic<const provider::Provider *> provider_{nullptr};
};

}  // namespace sealwort::message
