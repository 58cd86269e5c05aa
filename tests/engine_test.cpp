// The message engine: its format, the message key, the provider it runs on
// (against OpenSSL's MD5 and RC4), and its statuses.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

#include "message/base64.h"
#include "message/encrypt_engine.h"
#include "provider/provider.h"
#include "support/bytes.h"
#include "support/counting_provider.h"
#ifdef SEALWORT_TEST_HAVE_OPENSSL
#include "support/openssl_reference.h"
#endif

namespace sealwort::test {
namespace {

// Gives each test an engine of its own, already initialized. SetUp uses ASSERT, so a failed Init
// ends the test before its body runs.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine_.Init(), kOk); }

  std::string Encrypt(const char *password, const char *message) {
    HostBuffer text;
    // EXPECT, not ASSERT: the ASSERT macros return without a value, which a function returning a
    // string cannot do. A failure is recorded and the test goes on.
    EXPECT_EQ(engine_.EncryptString(password, message, text), kOk);
    return std::string(text.data(), text.size());
  }
  std::string Decrypt(const char *password, const char *text) {
    HostBuffer message;
    EXPECT_EQ(engine_.DecryptString(password, text, message), kOk);
    // The size leaves out the message's terminating zero, though the cipher text carries it:
    // callers compare this string with the message itself.
    return std::string(message.data(), message.size());
  }

  message::CEncryptEngine engine_;
};

TEST_F(EngineTest, KnownAnswersOfTheRealCryptoApi) {
  const std::string text = Encrypt("secret", "hello");
  EXPECT_EQ(text, "Z68Olmja");
  // One byte per character is more than enough, as four characters give three bytes. The resize to
  // the count below drops the spare bytes, which would otherwise show up in the hex.
  Bytes cipher(text.size());
  std::int32_t count = 0;
  ASSERT_EQ(message::DecodeBase64(text.c_str(), static_cast<std::int32_t>(text.size()),
                                  cipher.data(), &count),
            1);
  cipher.resize(static_cast<std::size_t>(count));
  // Six bytes for five letters: the terminator is encrypted with the message, and 6 bytes make
  // exactly the 8 characters above, with no padding.
  EXPECT_EQ(Hex(cipher), "67af0e9668da");
}

// Message keys as the real CryptoAPI makes them: 8, 12 or 16 characters,
// the middle of the password's twice-encrypted text, so their lengths
// follow the password's.
TEST_F(EngineTest, MessageKeysOfTheRealCryptoApi) {
  // The lengths sit on both sides of each step. One character and its terminator are 2 bytes, so 4
  // characters of text; those and a terminator are 5 bytes, so 8 characters. Five characters give
  // 8, then 12. Six give 12, then 20, of which 16 are kept, and longer passwords stay at 16.
  const struct {
    std::string password;
    const char *key;
  } cases[] = {{"a", "=IngKB7y"},
               {"abcde", "iXqs/ffgRVBC"},
               {"abcdef", "w4RZYIhak2hd+ASx"},
               {"password", "wx7QJ6nJsTa3GJPb"},
               {"erPtpnBrhnAzOri6tdWq4E-jh22MvqdotW1M", "DKRn6Kz1KJ3XR1/o"},
               {std::string(1, 'p'), "=Y3Ub9wP"},
               {std::string(2, 'p'), "=AFdlf9d"},
               {std::string(3, 'p'), "JyZ0+d0Ye8Lx"},
               {std::string(5, 'p'), "+Px8JXaqep2V"},
               {std::string(6, 'p'), "w3gif35vVfnK3sHX"},
               {std::string(8, 'p'), "w6O09gTpgiEZCBbt"},
               {std::string(9, 'p'), "sk/caFuKOCfRBoDd"},
               {std::string(14, 'p'), "G92OaPcKOFzh+WKF"},
               {std::string(36, 'p'), "X7IIwdmqsSuGu15A"},
               {std::string(200, 'p'), "GrhfOV0qMccvLk+C"}};
  for (const auto &c : cases) {
    std::string key;
    ASSERT_EQ(engine_.MakeMessageKey(c.password.c_str(), key), kOk);
    EXPECT_EQ(key, c.key) << c.password;
  }
}

#ifdef SEALWORT_TEST_HAVE_OPENSSL
TEST_F(EngineTest, CipherBytesAreRc4OfMessageAndTerminatorUnderMd5DerivedKey) {
  // A fixed seed: a failing round number names the same password and message on each run.
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::string password, message;
    // The length is drawn once, 1 to 40, and counted down. Neither string may be empty, which the
    // engine refuses, nor hold a zero byte, which would end the C string early; hence values from
    // 1 to 255.
    for (std::size_t i = 1 + rng() % 40; i > 0; --i) password += static_cast<char>(1 + rng() % 255);
    for (std::size_t i = 1 + rng() % 300; i > 0; --i) message += static_cast<char>(1 + rng() % 255);
    Bytes plain = AsBytes(message);
    plain.push_back(0);
    std::string expected;
    const Bytes cipher = OpenSslRc4Md5(password, plain);
    ASSERT_EQ(
        message::EncodeBase64(cipher.data(), static_cast<std::int32_t>(cipher.size()), expected),
        1);
    ASSERT_EQ(Encrypt(password.c_str(), message.c_str()), expected) << "round " << round;
    // Decrypts OpenSSL's text, not the engine's own, so an error made alike in both directions
    // cannot cancel out.
    ASSERT_EQ(Decrypt(password.c_str(), expected.c_str()), message) << "round " << round;
  }
}
#endif

// RC4 is a stream cipher: a byte decrypts without those after it, so a cut text still gives its
// beginning, even with the encrypted terminator gone. The 20 letters and terminator are 21 bytes,
// 28 characters; the loop stops at k = 6, 24 characters and 18 letters, before the terminator
// comes into play.
TEST_F(EngineTest, TruncatedCiphertextDecryptsToPrefix) {
  const std::string message = "0123456789abcdefghij";
  const std::string text = Encrypt("pw", message.c_str());
  for (std::size_t k = 1; 3 * k <= message.size(); ++k) {
    EXPECT_EQ(Decrypt("pw", text.substr(0, 4 * k).c_str()), message.substr(0, 3 * k));
    // One more character adds no byte.
    EXPECT_EQ(Decrypt("pw", text.substr(0, 4 * k + 1).c_str()), message.substr(0, 3 * k));
  }
}

TEST_F(EngineTest, MessagesTooLongForTheFormatFailInsteadOfOverflowing) {
  if (sizeof(void *) < 8) GTEST_SKIP() << "needs more address space than a 32-bit process has";
  // n + 1 cipher bytes and 4 * ceil((n + 1) / 3) characters must fit the
  // format's signed 32-bit lengths.
  const std::string tooLong(message::kMaxMessageLength + 1, 'm');
  // The second length is the tighter one: 1610612733 cipher bytes make 2147483644 characters, and
  // one byte more makes 2147483648, just past the signed limit.
  HostBuffer result;
  EXPECT_EQ(engine_.EncryptString("pw", tooLong.c_str(), result), kFail);
  EXPECT_EQ(result.data(), nullptr);
}

// Never reset: a test reads it before and after and compares the difference.
std::atomic<int> g_derivations{0};

Status CountedDerivation(provider::Context context, const unsigned char *password,
                         std::size_t length, provider::Key *key) {
  // Counted before the platform's derivation runs, so a failed attempt counts too; the key itself
  // is a real one.
  ++g_derivations;
  return provider::Platform().deriveKey(context, password, length, key);
}

// A prepared key passes as its message key does, both ways and into both
// kinds of result; where the provider's keys are shared its cipher key is
// derived once for all its passes, else once for each.
TEST(PreparedKeys, PassAsTheirMessageKeysDerivingOnceWhereKeysAreShared) {
  const std::string longMessage(5000, 'm');
  for (const bool shared : {true, false}) {
    // A copy of the platform's provider: only the derivation and the sharing flag differ, and the
    // platform's own entry stays as it was.
    provider::Provider counted = provider::Platform();
    counted.deriveKey = CountedDerivation;
    counted.sharedKeys = shared;
    provider::Use(&counted);
    {
      message::CEncryptEngine engine;
      ASSERT_EQ(engine.Init(), kOk);
      for (const char *password : {"a", "password", "erPtpnBrhnAzOri6tdWq4E-jh22MvqdotW1M"}) {
        std::string messageKey;
        ASSERT_EQ(engine.MakeMessageKey(password, messageKey), kOk);
        message::PreparedKey key;
        ASSERT_EQ(engine.PrepareKey(password, key), kOk);
        // Read after the key is prepared, so that making and preparing it stay out of the count.
        // With shared keys each of the three messages then costs one derivation, 3 in all;
        // without, the prepared key's encryption and decryption cost one each as well, 9 in all.
        const int before = g_derivations.load();
        for (const char *message : {"x", "Hello, world", longMessage.c_str()}) {
          HostBuffer underMessageKey;
          ASSERT_EQ(engine.EncryptString(messageKey.c_str(), message, underMessageKey), kOk);
          const std::string want(underMessageKey.data(), underMessageKey.size());
          HostBuffer text, plain;
          ASSERT_EQ(engine.EncryptString(key, message, text), kOk);
          EXPECT_EQ(std::string(text.data(), text.size()), want) << password << " " << shared;
          ASSERT_EQ(engine.DecryptString(key, want.c_str(), plain), kOk);
          EXPECT_EQ(std::string(plain.data(), plain.size()), message);
        }
        // Each message: one derivation for its pass under the message key.
        EXPECT_EQ(g_derivations.load() - before, shared ? 3 : 3 * 3) << password;
      }
    }
    // The engine's block has closed by now, so its context was released with this provider still
    // in use; `counted` itself goes at the end of this pass.
    provider::Use(nullptr);
  }
}

TEST(EngineStatus, ArgumentsAndReadiness) {
  message::CEncryptEngine engine;
  HostBuffer result;
  std::string messageKey = "untouched";
  message::PreparedKey key;
  HostBuffer keyed;
  // Before Init every call is E_FAIL, even with empty arguments.
  EXPECT_EQ(engine.EncryptString("pw", "m", result), kFail);
  // Empty arguments alone would give kInvalidArg, so kFail here shows that readiness is checked
  // first.
  EXPECT_EQ(engine.DecryptString("", "", result), kFail);
  EXPECT_EQ(engine.MakeMessageKey("pw", messageKey), kFail);
  EXPECT_EQ(engine.PrepareKey("pw", key), kFail);
  EXPECT_EQ(engine.EncryptString(key, "m", keyed), kFail);
  ASSERT_EQ(engine.Init(), kOk);
  // A key never prepared is no key.
  EXPECT_EQ(engine.EncryptString(key, "m", keyed), kInvalidArg);
  EXPECT_EQ(engine.DecryptString(key, "Zm9v", keyed), kInvalidArg);
  // From here the key is good, so the keyed refusals in the loop can only come from the text.
  ASSERT_EQ(engine.PrepareKey("pw", key), kOk);
  const char *bad[] = {nullptr, ""};
  for (const char *b : bad) {
    EXPECT_EQ(engine.EncryptString(b, "m", result), kInvalidArg);
    EXPECT_EQ(engine.EncryptString("pw", b, result), kInvalidArg);
    EXPECT_EQ(engine.DecryptString(b, "Zm9v", result), kInvalidArg);
    EXPECT_EQ(engine.DecryptString("pw", b, result), kInvalidArg);
    EXPECT_EQ(engine.MakeMessageKey(b, messageKey), kInvalidArg);
    EXPECT_EQ(engine.EncryptString(key, b, keyed), kInvalidArg);
    EXPECT_EQ(engine.DecryptString(key, b, keyed), kInvalidArg);
  }
  // Each call given these outputs was refused, so they must still be as they began.
  EXPECT_EQ(result.data(), nullptr);
  EXPECT_EQ(messageKey, "untouched");
  EXPECT_EQ(keyed.data(), nullptr);
}

TEST(EngineLifetime, AcquiresOnceAndReleasesOnce) {
  CountProviderCalls();
  // The counts belong to the process, not to this test, so later checks are relative to these.
  const long acquired = AcquiredContexts(), released = ReleasedContexts();
  { message::CEncryptEngine idle; }
  EXPECT_EQ(AcquiredContexts(), acquired);
  EXPECT_EQ(ReleasedContexts(), released);
  {
    message::CEncryptEngine engine;
    ASSERT_EQ(engine.Init(), kOk);
    // A second Init succeeds but keeps the first context; another would show in the acquired
    // count.
    ASSERT_EQ(engine.Init(), kOk);
    EXPECT_EQ(AcquiredContexts(), acquired + 1);
    EXPECT_EQ(ReleasedContexts(), released);
  }
  EXPECT_EQ(ReleasedContexts(), released + 1);
}

TEST(EngineLifetime, FailedAcquisitionReportsTheProviderError) {
  CountProviderCalls();
  message::CEncryptEngine engine;
  // Only the next acquisition fails. Init must hand back this very status, not a general kFail,
  // and the failure must not stick: the second Init below succeeds.
  FailAcquisitions(1, static_cast<Status>(0x80090006u));
  EXPECT_EQ(engine.Init(), static_cast<Status>(0x80090006u));
  HostBuffer result;
  EXPECT_EQ(engine.EncryptString("pw", "m", result), kFail);
  EXPECT_EQ(engine.Init(), kOk);
  EXPECT_EQ(engine.EncryptString("pw", "m", result), kOk);
}

}  // namespace
}  // namespace sealwort::test
