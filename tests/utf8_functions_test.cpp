// The UTF-8 forms of both families, under a Latin-1 locale where the local
// bytes and the UTF-8 bytes differ.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sealwort.h"
#include "support/bytes.h"
#include "support/functions.h"
#include "support/locale_scope.h"

namespace sealwort::test {
namespace {

// Calls expected to succeed.
std::string Text(Message3 function, const char *password, const std::string &message) {
  return Call(function, password, message).value();
}
std::string Text(Message2 function, const std::string &message) {
  return Call(function, message).value();
}
std::string AesBytes(AesFunction function, const std::string &data, const std::string &key = "k") {
  return Call(function, data, key).value();
}

const std::string kLatin1 =
    "Gr\xFC\xDF"
    "e";
const std::string kUtf8 =
    "Gr\xC3\xBC\xC3\x9F"
    "e";

// The six UTF-8 forms of the table, each with its plain twin (the same
// name without "WithUTF8" or "AndUTF8"), and the input each takes here.
struct Twins {
  const Function &utf8;
  const Function &plain;
};

std::vector<Twins> Utf8FormsAndTwins() {
  std::vector<Twins> twins;
  for (const Function &f : kFunctions) {
    std::string name = f.name;
    const std::size_t at = name.find("UTF8");
    if (at == std::string::npos) continue;
    const std::size_t from = name.rfind(name.compare(at - 3, 3, "And") == 0 ? "And" : "With", at);
    name.erase(from, at + 4 - from);
    for (const Function &plain : kFunctions)
      if (name == plain.name) twins.push_back({f, plain});
  }
  return twins;
}

Input InputFor(const Function &f, const std::string &text) {
  return {text, f.kind == Kind::kBytes ? "k" : f.kind == Kind::kPasswordMessage ? "pw" : ""};
}

// What `f` makes of `text`; a decryption reads what its plain twin's
// encryption made of it.
std::optional<std::string> Through(const Function &f, const Function &plain,
                                   const std::string &text) {
  if (!f.decrypts()) return Call(f, InputFor(f, text));
  return Call(f, InputFor(f, Call(EncryptionOf(plain), InputFor(plain, text)).value()));
}

TEST(Utf8Functions, AgreeWithTheirPlainTwinsOnAscii) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const std::string ascii = "plain ASCII text, 7 bits only";
  const std::vector<Twins> twins = Utf8FormsAndTwins();
  ASSERT_EQ(twins.size(), 6u);
  for (const Twins &t : twins)
    EXPECT_EQ(Through(t.utf8, t.plain, ascii), Through(t.plain, t.plain, ascii)) << t.utf8.name;
}

TEST(Utf8Functions, MessagesRoundTripInTheLocalCodePage) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const std::string text = Text(Sealwort_EncryptMessageWithPasswordAndUTF8, "pw", kLatin1);
  EXPECT_EQ(Text(Sealwort_DecryptMessageWithPasswordAndUTF8, "pw", text), kLatin1);
  // Inside the ciphertext the message is UTF-8.
  EXPECT_EQ(Text(Sealwort_DecryptMessageWithPassword, "pw", text), kUtf8);
  EXPECT_EQ(text, Text(Sealwort_EncryptMessageWithPassword, "pw", kUtf8));
  // Local bytes encrypted as they are come back read as UTF-8, with substitutes.
  const std::string raw = Text(Sealwort_EncryptMessageWithPassword, "pw", kLatin1);
  EXPECT_EQ(Text(Sealwort_DecryptMessageWithPasswordAndUTF8, "pw", raw), "Gr??e");

  const std::string defaultText = Text(Sealwort_EncryptMessageWithUTF8, kLatin1);
  EXPECT_EQ(Text(Sealwort_DecryptMessageWithUTF8, defaultText), kLatin1);
  EXPECT_EQ(Text(Sealwort_DecryptMessage, defaultText), kUtf8);
}

TEST(Utf8Functions, ThePasswordIsNeverConverted) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const char *password = "p\xE4ss";  // Latin-1 "päss"
  EXPECT_EQ(Text(Sealwort_EncryptMessageWithPasswordAndUTF8, password, "ascii"),
            Text(Sealwort_EncryptMessageWithPassword, password, "ascii"));
  EXPECT_NE(Text(Sealwort_EncryptMessageWithPassword, "p\xC3\xA4ss", "ascii"),
            Text(Sealwort_EncryptMessageWithPassword, password, "ascii"));
}

TEST(Utf8Functions, AesCiphertextLengthFollowsTheUtf8Bytes) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const std::string fifteen(15, '\xE9');  // 15 × "é": 15 bytes here, 30 in UTF-8
  EXPECT_EQ(AesBytes(Sealwort_AES_Encrypt, fifteen).size(), 16u);
  const std::string ciphertext = AesBytes(Sealwort_AES_EncryptWithUTF8, fifteen);
  ASSERT_EQ(ciphertext.size(), 32u);
  std::string utf8;
  for (int i = 0; i < 15; ++i) utf8 += "\xC3\xA9";
  EXPECT_EQ(AesBytes(Sealwort_AES_Decrypt, ciphertext), utf8);
  EXPECT_EQ(AesBytes(Sealwort_AES_DecryptWithUTF8, ciphertext), fifteen);
  // Any ciphertext of UTF-8 bytes decrypts to local text.
  EXPECT_EQ(AesBytes(Sealwort_AES_DecryptWithUTF8, AesBytes(Sealwort_AES_Encrypt, kUtf8)), kLatin1);
}

// Ill-formed UTF-8 is one U+FFFD per maximal subpart, and the valid bytes
// around it stay, on every platform and Windows version: the library
// repairs it before the platform converts it.  U+FFFD is '?' in Latin-1 and
// code page 1252.
TEST(Utf8Functions, IllFormedUtf8LosesNoValidByte) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const struct {
    std::string utf8, local;
  } cases[] = {
      {"a\xE2z", "a?z"},                                       // cut short, then a letter
      {std::string("\xF1\0\xF1", 3), std::string("?\0?", 3)},  // around a zero byte
      {"\xED\xA0\x80", "???"},                                 // a surrogate
      {"\xE0\x80\x80", "???"},                                 // overlong
      {"\xF4\x90\x80\x80", "????"},                            // past U+10FFFF
      {"x\xC3", "x?"},                                         // cut short at the end
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.local);
    EXPECT_EQ(AesBytes(Sealwort_AES_DecryptWithUTF8, AesBytes(Sealwort_AES_Encrypt, c.utf8)),
              c.local);
    if (c.utf8.find('\0') == std::string::npos) {
      EXPECT_EQ(Text(Sealwort_DecryptMessageWithUTF8, Text(Sealwort_EncryptMessage, c.utf8)),
                c.local);
    }
  }
}

TEST(Utf8Functions, AesEdgeCases) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const std::string empty = AesBytes(Sealwort_AES_EncryptWithUTF8, "");
  EXPECT_EQ(empty, AesBytes(Sealwort_AES_Encrypt, ""));
  EXPECT_EQ(empty.size(), 16u);
  EXPECT_EQ(AesBytes(Sealwort_AES_DecryptWithUTF8, empty), "");
  // Zero bytes inside the text are converted and kept; none is added.
  const std::string withZero("a\0\xFC", 3);
  EXPECT_EQ(
      AesBytes(Sealwort_AES_DecryptWithUTF8, AesBytes(Sealwort_AES_EncryptWithUTF8, withZero)),
      withZero);

  for (const std::string &bad : {std::string(), std::string(15, 'x'), std::string(17, 'x')})
    EXPECT_EQ(Call(Sealwort_AES_DecryptWithUTF8, bad, "k"), std::nullopt) << bad.size();
  unsigned char marker = 0;
  unsigned char *out = &marker;
  int32_t length = 5;
  const unsigned char data[16] = {};
  EXPECT_EQ(Sealwort_AES_EncryptWithUTF8(data, -1, data, 4, &out, &length), 0);
  EXPECT_EQ(Sealwort_AES_EncryptWithUTF8(data, 16, data, 33, &out, &length), 0);
  EXPECT_EQ(Sealwort_AES_DecryptWithUTF8(data, 16, data, -1, &out, &length), 0);
  EXPECT_EQ(out, &marker);
  EXPECT_EQ(length, 5);
}

#ifndef _WIN32
// The table shared with the Python module's tests (tests/data).
std::vector<std::pair<std::string, std::string>> DecodingCases() {
  std::ifstream file(SEALWORT_TEST_DATA_DIR "/utf8_decoding.txt");
  EXPECT_TRUE(file) << "cannot read " SEALWORT_TEST_DATA_DIR "/utf8_decoding.txt";
  std::vector<std::pair<std::string, std::string>> cases;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string bytes, text;
    fields >> bytes >> text;
    const Bytes b = FromHex(bytes), t = FromHex(text);
    cases.emplace_back(std::string(b.begin(), b.end()), std::string(t.begin(), t.end()));
  }
  return cases;
}

// In a UTF-8 locale the UTF-8 forms are their plain twins, with ill-formed
// UTF-8 read as U+FFFD per maximal subpart: what a caller that converts
// text to UTF-8 itself, as the Python module does, gets from the plain forms.
TEST(Utf8Functions, InAUtf8LocaleAreThePlainFormsWithIllFormedBytesRepaired) {
  SEALWORT_USE_LOCALE("en_US.UTF-8");
  const auto cases = DecodingCases();
  ASSERT_GT(cases.size(), 10u);
  const std::vector<Twins> twins = Utf8FormsAndTwins();
  ASSERT_EQ(twins.size(), 6u);
  for (const auto &[bytes, text] : cases) {
    for (const Twins &t : twins) {
      // A decryption gives the repaired text; an encryption encrypts it.
      const std::optional<std::string> expected =
          t.utf8.decrypts() ? std::optional<std::string>(text) : Through(t.plain, t.plain, text);
      EXPECT_EQ(Through(t.utf8, t.plain, bytes), expected)
          << t.utf8.name << " " << Hex(AsBytes(bytes));
    }
  }
}
#endif

}  // namespace
}  // namespace sealwort::test
