// The table of edge inputs every front end is held to (tests/data/edges.tsv),
// through the C interface: each row's call gives its result, or returns 0
// with the out-parameters as they were, C's one way to refuse.  The C
// message decryptions have no verdict: a host applies the message check
// to what they give, and a "damaged" row is one that fails it.  A row C
// cannot express is skipped by its name, with the reason.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

#include "message/message_check.h"
#include "sealwort.h"
#include "support/edges.h"
#include "support/functions.h"
#include "support/locale_scope.h"

namespace sealwort::test {
namespace {

struct EdgeCall {
  const Function &function;
  bool utf8;  // a UTF-8 form: its text converts through the locale
  // A message decryption: the plain form whose bytes the check reads.
  const Function *checked = nullptr;
};

const std::map<std::string, EdgeCall> &Calls() {
  static const std::map<std::string, EdgeCall> calls = {
      {"encrypt", {Row(Sealwort_EncryptMessageWithPassword), false}},
      {"decrypt",
       {Row(Sealwort_DecryptMessageWithPassword), false,
        &Row(Sealwort_DecryptMessageWithPassword)}},
      {"encrypt_utf8", {Row(Sealwort_EncryptMessageWithPasswordAndUTF8), true}},
      {"decrypt_utf8",
       {Row(Sealwort_DecryptMessageWithPasswordAndUTF8), true,
        &Row(Sealwort_DecryptMessageWithPassword)}},
      {"encrypt_default", {Row(Sealwort_EncryptMessage), false}},
      {"decrypt_default", {Row(Sealwort_DecryptMessage), false, &Row(Sealwort_DecryptMessage)}},
      {"aes_encrypt", {Row(Sealwort_AES_Encrypt), false}},
      {"aes_decrypt", {Row(Sealwort_AES_Decrypt), false}},
      {"aes_encrypt_text", {Row(Sealwort_AES_EncryptWithUTF8), true}},
      {"aes_decrypt_text", {Row(Sealwort_AES_DecryptWithUTF8), true}},
  };
  return calls;
}

// Why C cannot give this argument, or nothing where it can.
std::string Inexpressible(const EdgeField &field, bool cString) {
  switch (field.type) {
    case EdgeField::Type::kCallersEncoding:
      return "a caller's own encoding: C takes bytes";
    case EdgeField::Type::kNumber:
      return "C's arguments are typed: no number stands where a string goes";
    case EdgeField::Type::kString:
      if (field.loneSurrogate) return "C strings are bytes: a lone surrogate has no UTF-8 form";
      [[fallthrough]];
    case EdgeField::Type::kBytes:
      if (cString && field.bytes.find('\0') != std::string::npos)
        return "a C string ends at its first NUL: none can be passed inside one";
      return "";
    default:
      return "";
  }
}

// The C call's input: the text or data first, the password or key second,
// as the table has them the other way round.
Input InputOf(const EdgeRow &row, const Function &f) {
  Input in;
  const bool secret = f.kind != Kind::kMessage;
  const EdgeField &text = row.arguments.at(secret ? 1 : 0);
  in.text = text.bytes;
  in.nullText = text.type == EdgeField::Type::kNone;
  if (secret) {
    const EdgeField &key = row.arguments.at(0);
    in.secret = key.bytes;
    in.nullSecret = key.type == EdgeField::Type::kNone;
  }
  return in;
}

TEST(EdgeTable, EveryRowGivesItsOutcomeOrIsSkippedByName) {
  const std::vector<EdgeRow> rows = EdgeRows(SEALWORT_TEST_DATA_DIR "/edges.tsv");
  LocaleScope utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok()) << "the C.UTF-8 locale is missing";
  int ran = 0, skipped = 0;
  for (const EdgeRow &row : rows) {
    SCOPED_TRACE(row.name);
    const auto call = Calls().find(row.call);
    ASSERT_NE(call, Calls().end()) << "unknown call " << row.call;
    const Function &f = call->second.function;
    std::string why;
    for (const EdgeField &argument : row.arguments)
      if (why.empty()) why = Inexpressible(argument, f.kind != Kind::kBytes);
#ifdef _WIN32
    if (why.empty() && call->second.utf8)
      why = "the UTF-8 forms convert to the process's code page (1252), not UTF-8";
#endif
    if (!why.empty()) {
      std::cout << "skip '" << row.name << "': " << why << "\n";
      ++skipped;
      continue;
    }
    ASSERT_EQ(row.arguments.size(), f.kind == Kind::kMessage ? 1u : 2u);
    const Input in = InputOf(row, f);
    // The check, where the plain decryption gives bytes to check.
    std::optional<bool> verdict;
    if (call->second.checked != nullptr) {
      if (const std::optional<std::string> plain = Call(*call->second.checked, in))
        verdict = message::EndsAtTerminator(in.text, plain->size());
    }
    if (verdict.has_value() && row.reason == "damaged") {
      EXPECT_FALSE(*verdict) << "the message check passed a damaged row";
      ++ran;
      continue;
    }
    EXPECT_NE(verdict, std::optional<bool>(false)) << "the message check failed";
    const Outcome outcome = Invoke(f, in, [] {});
    if (row.ok) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.output, row.result.bytes);
    } else {
      EXPECT_EQ(outcome.status, 0) << "refused: " << row.reason;
      EXPECT_TRUE(outcome.untouched);
    }
    ++ran;
  }
  std::cout << ran << " rows ran, " << skipped << " skipped\n";
  // Most rows are C's to give (25 of 50 on Windows): a table that parsed
  // to nothing fails.
  EXPECT_GE(ran, 20);
  EXPECT_EQ(ran + skipped, static_cast<int>(rows.size()));
}

TEST(EdgeTable, TheFieldsDecodeAsWritten) {
  const struct {
    const char *field;
    const char *bytes;
    std::size_t length;
    bool lone;
  } cases[] = {
      {"str:\\uFEFFHi", "\xEF\xBB\xBFHi", 5, false},
      {"str:\\U0001F600", "\xF0\x9F\x98\x80", 4, false},
      {"str:\\uD83D\\uDE00", "\xF0\x9F\x98\x80", 4, false},  // a pair is one scalar
      {"str:a\\uD800b", "ab", 2, true},
      {"str:\\uDC00", "", 0, true},
      {"str:p\\0w\\t\\n\\\\", "p\0w\t\n\\", 6, false},
      {"str:\\\\x70", "\\x70", 4, false},
      {"str:caf\xC3\xA9", "caf\xC3\xA9", 5, false},
      {"hex:00ff", "\x00\xFF", 2, false},
      {"hex:", "", 0, false},
      {"empty", "", 0, false},
  };
  for (const auto &c : cases) {
    const EdgeField field = edges_detail::Field(c.field);
    EXPECT_EQ(field.bytes, std::string(c.bytes, c.length)) << c.field;
    EXPECT_EQ(field.loneSurrogate, c.lone) << c.field;
  }
  EXPECT_EQ(edges_detail::Field("none").type, EdgeField::Type::kNone);
  EXPECT_EQ(edges_detail::Field("int:5").type, EdgeField::Type::kNumber);
  EXPECT_EQ(edges_detail::Field("utf16:pw").type, EdgeField::Type::kCallersEncoding);
  EXPECT_THROW(edges_detail::Field("text:x"), std::runtime_error);
}

}  // namespace
}  // namespace sealwort::test
