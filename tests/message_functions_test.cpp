// The plain message functions through the public interface: known answers of
// the real CryptoAPI, round trips, the default passphrase, and failures.
#include <gtest/gtest.h>

#include <string>

#include "sealwort.h"
#include "sealwort_build_config.h"

namespace sealwort::test {
namespace {

using Encrypt2 = int (*)(const char *, char **);
using Encrypt3 = int (*)(const char *, const char *, char **);

// The default passphrase of this build, composed the way the library does.
std::string DefaultPassphrase() {
  std::string text;
  for (auto index : config::kPassphraseIndices) text += config::kPassphraseAlphabet[index];
  return text;
}

bool DefaultPassphraseIsTheShippedOne() {
  return DefaultPassphrase() == "erHilcRlngDrYtq6apMc4R-ge48DaatmaK2D";
}

// Result of a three-argument function, or nullopt-like "<failed>".
std::string Call(Encrypt3 function, const char *password, const char *message) {
  char *out = nullptr;
  if (function(password, message, &out) != 1) return "<failed>";
  std::string text(out);
  Sealwort_FreeBuffer(out);
  return text;
}

std::string Call(Encrypt2 function, const char *message) {
  char *out = nullptr;
  if (function(message, &out) != 1) return "<failed>";
  std::string text(out);
  Sealwort_FreeBuffer(out);
  return text;
}

TEST(MessageFunctions, KnownAnswersOfTheRealCryptoApi) {
  EXPECT_EQ(Call(Sealwort_EncryptMessageWithPassword, "password", "Hello, world"),
            "+ipoYT4heZQnB5moMg==");
  EXPECT_EQ(Call(Sealwort_DecryptMessageWithPassword, "password", "+ipoYT4heZQnB5moMg=="),
            "Hello, world");
  if (!DefaultPassphraseIsTheShippedOne()) GTEST_SKIP() << "built with another default passphrase";
  EXPECT_EQ(Call(Sealwort_EncryptMessage, "Hello, world"), "x4io/L4WM+XW4yJMnw==");
  EXPECT_EQ(Call(Sealwort_DecryptMessage, "x4io/L4WM+XW4yJMnw=="), "Hello, world");
}

TEST(MessageFunctions, TextLengthFollowsMessageLength) {
  // n message bytes and the terminator give 4 * ceil((n + 1) / 3) characters.
  const struct {
    std::size_t message, text, padding;
  } cases[] = {{1, 4, 1}, {2, 4, 0}, {3, 8, 2}, {4, 8, 1}, {5, 8, 0}, {6, 12, 2}, {299, 400, 0}};
  for (const auto &c : cases) {
    const std::string text =
        Call(Sealwort_EncryptMessageWithPassword, "pw", std::string(c.message, 'm').c_str());
    ASSERT_EQ(text.size(), c.text) << c.message;
    EXPECT_EQ(text.size() - text.find_last_not_of('='), c.padding + 1) << c.message;
  }
}

TEST(MessageFunctions, EveryByteValueRoundTrips) {
  std::string message;
  for (int b = 1; b <= 255; ++b) message += static_cast<char>(b);
  for (const char *password :
       {"a", "pw", "\xC3\xA9t\xC3\xA9", "a much longer password than sixteen"}) {
    const std::string text = Call(Sealwort_EncryptMessageWithPassword, password, message.c_str());
    EXPECT_EQ(text, Call(Sealwort_EncryptMessageWithPassword, password, message.c_str()))
        << "the cipher must be deterministic";
    EXPECT_EQ(Call(Sealwort_DecryptMessageWithPassword, password, text.c_str()), message);
  }
  const std::string text = Call(Sealwort_EncryptMessage, message.c_str());
  EXPECT_EQ(Call(Sealwort_DecryptMessage, text.c_str()), message);
}

TEST(MessageFunctions, PasswordLessFunctionsUseTheDefaultPassphrase) {
  const std::string passphrase = DefaultPassphrase();
  for (const char *message : {"x", "Hello, world", "three words here"}) {
    const std::string text = Call(Sealwort_EncryptMessage, message);
    EXPECT_EQ(text, Call(Sealwort_EncryptMessageWithPassword, passphrase.c_str(), message));
    EXPECT_EQ(Call(Sealwort_DecryptMessage, text.c_str()),
              Call(Sealwort_DecryptMessageWithPassword, passphrase.c_str(), text.c_str()));
  }
}

TEST(MessageFunctions, WrongPasswordSucceedsWithMeaninglessText) {
  const std::string text = Call(Sealwort_EncryptMessageWithPassword, "right", "a secret message");
  const std::string wrong = Call(Sealwort_DecryptMessageWithPassword, "wrong", text.c_str());
  EXPECT_NE(wrong, "<failed>");
  EXPECT_NE(wrong, "a secret message");
  EXPECT_LE(wrong.size(), std::string("a secret message").size() + 1);
}

TEST(MessageFunctions, LenientReadingOfTheCiphertext) {
  const std::string text = Call(Sealwort_EncryptMessageWithPassword, "pw", "lenient reading");
  std::string noisy;
  for (char c : text) noisy += std::string(" \n=\t") + c;
  EXPECT_EQ(Call(Sealwort_DecryptMessageWithPassword, "pw", noisy.c_str()), "lenient reading");
  // No alphabet character: no bytes, the empty text.
  EXPECT_EQ(Call(Sealwort_DecryptMessageWithPassword, "pw", "===="), "");
}

TEST(MessageFunctions, NullOrEmptyArgumentsFail) {
  for (Encrypt3 function :
       {Sealwort_EncryptMessageWithPassword, Sealwort_DecryptMessageWithPassword,
        Sealwort_EncryptMessageWithPasswordAndUTF8, Sealwort_DecryptMessageWithPasswordAndUTF8}) {
    char marker = 0;
    char *out = &marker;
    EXPECT_EQ(function(nullptr, "Zm9v", &out), 0);
    EXPECT_EQ(function("", "Zm9v", &out), 0);
    EXPECT_EQ(function("pw", nullptr, &out), 0);
    EXPECT_EQ(function("pw", "", &out), 0);
    EXPECT_EQ(function("pw", "Zm9v", nullptr), 0);
    EXPECT_EQ(out, &marker);
  }
  for (Encrypt2 function : {Sealwort_EncryptMessage, Sealwort_DecryptMessage,
                            Sealwort_EncryptMessageWithUTF8, Sealwort_DecryptMessageWithUTF8}) {
    char marker = 0;
    char *out = &marker;
    EXPECT_EQ(function(nullptr, &out), 0);
    EXPECT_EQ(function("", &out), 0);
    EXPECT_EQ(function("Zm9v", nullptr), 0);
    EXPECT_EQ(out, &marker);
  }
}

TEST(MessageFunctions, ResultsAreExactlyOneOrZero) {
  char *out = nullptr;
  EXPECT_EQ(Sealwort_EncryptMessage("x", &out), 1);
  Sealwort_FreeBuffer(out);
  EXPECT_EQ(Sealwort_EncryptMessage("", &out), 0);
}

}  // namespace
}  // namespace sealwort::test
