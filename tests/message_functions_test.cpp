// The plain message functions through the public interface: known answers of
// the real CryptoAPI, round trips, the default passphrase, and failures.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sealwort.h"
#include "sealwort_build_config.h"
#include "support/contract.h"
#include "support/functions.h"

namespace sealwort::test {
namespace {

// The call contract's answers of the real CryptoAPI, and the default
// passphrase's answers for this build.
TEST(MessageFunctions, TheContractsKnownAnswers) {
  int rows = 0;
  for (const char *kind : {"answer", "default"}) {
    for (const ContractRow &row : ContractRows(kind)) {
      const auto &a = row.arguments;
      std::optional<std::string> got;
      if (row.name == "EncryptMessage")
        got = Call(Sealwort_EncryptMessage, a.at(0));
      else if (row.name == "DecryptMessage")
        got = Call(Sealwort_DecryptMessage, a.at(0));
      else if (row.name == "EncryptMessageWithPassword")
        got = Call(Sealwort_EncryptMessageWithPassword, a.at(0), a.at(1));
      else if (row.name == "DecryptMessageWithPassword")
        got = Call(Sealwort_DecryptMessageWithPassword, a.at(0), a.at(1));
      else
        continue;  // the AES and UTF-8 rows have tests of their own
      EXPECT_EQ(got, row.result) << kind << " " << row.name;
      ++rows;
    }
  }
  EXPECT_GE(rows, 6);
}

// The C functions have no verdict: every row of the contract's decrypts,
// and the rows the check accepts give their plaintext.
TEST(MessageFunctions, EveryVerdictRowDecryptsInC) {
  const std::vector<ContractRow> rows = ContractRows("verdict");
  ASSERT_GE(rows.size(), 6u);
  for (const ContractRow &row : rows) {
    const std::optional<std::string> plain =
        Call(Sealwort_DecryptMessageWithPassword, row.arguments.at(1), row.arguments.at(0));
    ASSERT_TRUE(plain.has_value()) << row.name;
    if (row.result == "ok") {
      EXPECT_EQ(plain, row.arguments.at(2)) << row.name;
    }
  }
}

TEST(MessageFunctions, TextLengthFollowsMessageLength) {
  // n message bytes and the terminator give 4 * ceil((n + 1) / 3) characters.
  const struct {
    std::size_t message, text, padding;
  } cases[] = {{1, 4, 1}, {2, 4, 0}, {3, 8, 2}, {4, 8, 1}, {5, 8, 0}, {6, 12, 2}, {299, 400, 0}};
  for (const auto &c : cases) {
    const std::string text =
        Call(Sealwort_EncryptMessageWithPassword, "pw", std::string(c.message, 'm')).value();
    ASSERT_EQ(text.size(), c.text) << c.message;
    EXPECT_EQ(text.size() - text.find_last_not_of('='), c.padding + 1) << c.message;
  }
}

TEST(MessageFunctions, EveryByteValueRoundTrips) {
  std::string message;
  for (int b = 1; b <= 255; ++b) message += static_cast<char>(b);
  for (const char *password :
       {"a", "pw", "\xC3\xA9t\xC3\xA9", "a much longer password than sixteen"}) {
    const std::string text = Call(Sealwort_EncryptMessageWithPassword, password, message).value();
    EXPECT_EQ(text, Call(Sealwort_EncryptMessageWithPassword, password, message))
        << "the cipher must be deterministic";
    EXPECT_EQ(Call(Sealwort_DecryptMessageWithPassword, password, text), message);
  }
  const std::string text = Call(Sealwort_EncryptMessage, message).value();
  EXPECT_EQ(Call(Sealwort_DecryptMessage, text), message);
}

TEST(MessageFunctions, PasswordLessFunctionsUseTheDefaultPassphrase) {
  const std::string passphrase = config::DefaultPassphrase();
  for (const char *message : {"x", "Hello, world", "three words here"}) {
    const std::string text = Call(Sealwort_EncryptMessage, message).value();
    EXPECT_EQ(text, Call(Sealwort_EncryptMessageWithPassword, passphrase, message));
    EXPECT_EQ(Call(Sealwort_DecryptMessage, text),
              Call(Sealwort_DecryptMessageWithPassword, passphrase, text));
  }
}

TEST(MessageFunctions, WrongPasswordSucceedsWithMeaninglessText) {
  const std::string text =
      Call(Sealwort_EncryptMessageWithPassword, "right", "a secret message").value();
  const std::optional<std::string> decrypted =
      Call(Sealwort_DecryptMessageWithPassword, "wrong", text);
  ASSERT_TRUE(decrypted.has_value());
  const std::string &wrong = *decrypted;
  EXPECT_NE(wrong, "a secret message");
  EXPECT_LE(wrong.size(), std::string("a secret message").size() + 1);
}

TEST(MessageFunctions, LenientReadingOfTheCiphertext) {
  const std::string text =
      Call(Sealwort_EncryptMessageWithPassword, "pw", "lenient reading").value();
  std::string noisy;
  for (char c : text) noisy += std::string(" \n=\t") + c;
  EXPECT_EQ(Call(Sealwort_DecryptMessageWithPassword, "pw", noisy), "lenient reading");
  // No alphabet character: no bytes, the empty text.
  EXPECT_EQ(Call(Sealwort_DecryptMessageWithPassword, "pw", "===="), "");
}

}  // namespace
}  // namespace sealwort::test
