// The call contract of the twelve cipher functions, over the one list of
// functions: a call returns exactly 1 with a result buffer that
// Sealwort_FreeBuffer releases, or exactly 0 with every out-parameter as
// the caller set it; the function's own checks come before any work.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "sealwort.h"
#include "support/bytes.h"
#include "support/functions.h"

namespace sealwort::test {
namespace {

// One call's arguments, as raw as a host may give them.
struct Arguments {
  // Message functions.
  const char *password = "password";
  std::optional<std::string> text;  // nullopt: a valid input for the function
  bool nullText = false, nullResult = false;
  // AES functions.
  std::optional<std::string> data;  // nullopt: a valid input for the function
  bool nullData = false;
  std::optional<int32_t> dataLength;  // nullopt: data's size
  std::string key = "0123456789abcdef";
  bool nullKey = false;
  std::optional<int32_t> keyLength;  // nullopt: key's size
  bool nullOut = false, nullOutLength = false;
};

// kPlainEncryption: Sealwort_AES_Encrypt alone, which refuses an overlong
// length before reading; the UTF-8 form converts what it is given first.
enum class Which { kAll, kPlainEncryption, kDecryptions };

struct Case {
  const char *what;
  Kind kind;  // the functions the row is for
  Which which;
  int expected;
  void (*change)(Arguments &);  // from valid arguments
};

// Two blocks whose padding, ten bytes of 0x0A, comes out ending in 0x0B:
// the last byte of the block before it flipped.
std::string BadPadding() {
  std::string c = Call(Sealwort_AES_Encrypt, "twenty-two bytes of it", "").value();
  c[15] = static_cast<char>(c[15] ^ 1);
  return c;
}

const Case kCases[] = {
    {"valid arguments", Kind::kMessage, Which::kAll, 1, [](Arguments &) {}},
    {"ppszResult NULL", Kind::kMessage, Which::kAll, 0, [](Arguments &a) { a.nullResult = true; }},
    {"message NULL", Kind::kMessage, Which::kAll, 0, [](Arguments &a) { a.nullText = true; }},
    {"message empty", Kind::kMessage, Which::kAll, 0, [](Arguments &a) { a.text = ""; }},
    {"valid arguments", Kind::kPasswordMessage, Which::kAll, 1, [](Arguments &) {}},
    {"ppszResult NULL", Kind::kPasswordMessage, Which::kAll, 0,
     [](Arguments &a) { a.nullResult = true; }},
    {"message NULL", Kind::kPasswordMessage, Which::kAll, 0,
     [](Arguments &a) { a.nullText = true; }},
    {"message empty", Kind::kPasswordMessage, Which::kAll, 0, [](Arguments &a) { a.text = ""; }},
    {"password NULL", Kind::kPasswordMessage, Which::kAll, 0,
     [](Arguments &a) { a.password = nullptr; }},
    {"password empty", Kind::kPasswordMessage, Which::kAll, 0,
     [](Arguments &a) { a.password = ""; }},
    {"valid arguments", Kind::kBytes, Which::kAll, 1, [](Arguments &) {}},
    {"ppOut NULL", Kind::kBytes, Which::kAll, 0, [](Arguments &a) { a.nullOut = true; }},
    {"ppOut NULL, key length 33", Kind::kBytes, Which::kAll, 0,
     [](Arguments &a) {
       a.nullOut = true;
       a.keyLength = 33;
     }},
    {"pnOutLen NULL", Kind::kBytes, Which::kAll, 0, [](Arguments &a) { a.nullOutLength = true; }},
    {"pData NULL", Kind::kBytes, Which::kAll, 0, [](Arguments &a) { a.nullData = true; }},
    {"pKey NULL", Kind::kBytes, Which::kAll, 0, [](Arguments &a) { a.nullKey = true; }},
    {"key length 33", Kind::kBytes, Which::kAll, 0, [](Arguments &a) { a.keyLength = 33; }},
    {"negative key length", Kind::kBytes, Which::kAll, 0, [](Arguments &a) { a.keyLength = -1; }},
    {"most negative key length", Kind::kBytes, Which::kAll, 0,
     [](Arguments &a) { a.keyLength = INT32_MIN; }},
    {"negative data length", Kind::kBytes, Which::kAll, 0, [](Arguments &a) { a.dataLength = -1; }},
    {"a ciphertext past INT32_MAX", Kind::kBytes, Which::kPlainEncryption, 0,
     [](Arguments &a) { a.dataLength = 2147483632; }},
    {"ciphertext of 0 bytes", Kind::kBytes, Which::kDecryptions, 0,
     [](Arguments &a) { a.data = std::string(); }},
    {"ciphertext of 15 bytes", Kind::kBytes, Which::kDecryptions, 0,
     [](Arguments &a) { a.data = std::string(15, 'x'); }},
    {"ciphertext of 17 bytes", Kind::kBytes, Which::kDecryptions, 0,
     [](Arguments &a) { a.data = std::string(17, 'x'); }},
    {"padding of unequal bytes", Kind::kBytes, Which::kDecryptions, 0,
     [](Arguments &a) {
       a.data = BadPadding();
       a.key = "";
     }},
};

// The valid input of `f`: text or data, or for a decryption what its
// encryption made of it under the valid password or key.
std::string ValidInput(const Function &f) {
  const std::string plain = "Hello, world";
  if (!f.decrypts()) return plain;
  const Arguments valid;
  const Input in = f.kind == Kind::kBytes ? Input{plain, valid.key} : Input{plain, valid.password};
  return Call(EncryptionOf(f), in).value();
}

// Calls `f` with these arguments (Invoke presets the out-parameters to
// sentinels and releases a result); the status, and whether the
// out-parameters kept the sentinels.
std::pair<int, bool> CallWith(const Function &f, const Arguments &a) {
  Input in;
  if (f.kind == Kind::kBytes) {
    in.text = a.data ? *a.data : ValidInput(f);
    in.nullText = a.nullData;
    in.textLength = a.dataLength;
    in.secret = a.key;
    in.nullSecret = a.nullKey;
    in.secretLength = a.keyLength;
    in.nullOut = a.nullOut;
    in.nullOutLength = a.nullOutLength;
  } else {
    in.text = a.text ? *a.text : ValidInput(f);
    in.nullText = a.nullText;
    in.secret = a.password != nullptr ? a.password : "";
    in.nullSecret = a.password == nullptr;
    in.nullOut = a.nullResult;
  }
  const Outcome outcome = Invoke(f, in, [] {});
  return {outcome.status, outcome.untouched};
}

TEST(CallContract, EveryCipherFunctionReturnsOneOrZeroAndKeepsItsOutputsOnFailure) {
  int calls = 0;
  for (const Function &f : kFunctions) {
    if (f.kind == Kind::kRelease) continue;
    for (const Case &c : kCases) {
      if (c.kind != f.kind || (c.which == Which::kDecryptions && !f.decrypts()) ||
          (c.which == Which::kPlainEncryption && std::string(f.name) != "Sealwort_AES_Encrypt"))
        continue;
      SCOPED_TRACE(std::string(f.name) + ": " + c.what);
      Arguments arguments;
      c.change(arguments);
      const auto [status, untouched] = CallWith(f, arguments);
      EXPECT_EQ(status, c.expected);
      if (c.expected == 0) {
        EXPECT_TRUE(untouched);
      }
      ++calls;
    }
  }
  // 4 rows for the four password-less functions, 6 for the four with a
  // password, 10 for the four AES ones, 1 more for Sealwort_AES_Encrypt and
  // 4 more for each AES decryption.
  EXPECT_EQ(calls, 4 * 4 + 6 * 4 + 10 * 4 + 1 + 4 * 2);
  Sealwort_FreeBuffer(nullptr);  // releasing nothing is a no-op
}

}  // namespace
}  // namespace sealwort::test
