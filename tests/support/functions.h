// The table of the library's functions for the tests (function_list.h),
// and one way to call any of them and release its result.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "sealwort.h"
#include "support/function_list.h"

namespace sealwort::test {

using Message2 = int (*)(const char *, char **);
using Message3 = int (*)(const char *, const char *, char **);
using AesFunction = int (*)(const unsigned char *, int32_t, const unsigned char *, int32_t,
                            unsigned char **, int32_t *);
using Release = void (*)(void *);

enum class Kind { kMessage, kPasswordMessage, kBytes, kRelease };

struct Function {
  const char *name;
  int ordinal;
  Kind kind;
  Message2 message;
  Message3 passwordMessage;
  AesFunction bytes;
  // A decryption: its input is what this encryption makes.
  bool decrypts() const { return std::string_view(name).find("Decrypt") != std::string_view::npos; }
};

#define SEALWORT_ROW(NAME, ORDINAL, KIND)            \
  Function{"Sealwort_" #NAME,                        \
           ORDINAL,                                  \
           Kind::k##KIND,                            \
           SelectPointer<Message2>(Sealwort_##NAME), \
           SelectPointer<Message3>(Sealwort_##NAME), \
           SelectPointer<AesFunction>(Sealwort_##NAME)},

template <typename Wanted, typename Actual>
constexpr Wanted SelectPointer(Actual actual) {
  if constexpr (std::is_same_v<Wanted, Actual>)
    return actual;
  else
    return nullptr;
}

inline const Function kFunctions[] = {SEALWORT_FUNCTIONS(SEALWORT_ROW)};
#undef SEALWORT_ROW

// The encryption whose output `decryption` reads.
inline const Function &EncryptionOf(const Function &decryption) {
  std::string name = decryption.name;
  name.replace(name.find("Decrypt"), 7, "Encrypt");
  for (const Function &f : kFunctions)
    if (name == f.name) return f;
  return decryption;
}

// What a call takes: the text or data, and the password or key where the
// function takes one; and, as a careless host may pass them
// (call_contract_test), a null pointer in place of either, other lengths
// than theirs, and null out-parameters.
struct Input {
  Input() = default;
  Input(std::string textOrData, std::string passwordOrKey)
      : text(std::move(textOrData)), secret(std::move(passwordOrKey)) {}
  std::string text;
  std::string secret;
  bool nullText = false, nullSecret = false, nullOut = false, nullOutLength = false;
  std::optional<int32_t> textLength, secretLength;  // nullopt: their sizes
};

// A call with its out-parameters preset to sentinels.
struct Outcome {
  int status = 0;
  bool untouched = false;  // the out-parameters kept the sentinels
  std::string output;      // the result, when status is 1
};

// Calls `f`; `afterCall` runs right after the call, before the result is
// copied and released.
template <typename AfterCall>
Outcome Invoke(const Function &f, const Input &in, AfterCall afterCall) {
  Outcome outcome;
  if (f.kind == Kind::kBytes) {
    unsigned char sentinel = 0;
    unsigned char *out = &sentinel;
    int32_t length = -7;
    outcome.status =
        f.bytes(in.nullText ? nullptr : reinterpret_cast<const unsigned char *>(in.text.data()),
                in.textLength.value_or(static_cast<int32_t>(in.text.size())),
                in.nullSecret ? nullptr : reinterpret_cast<const unsigned char *>(in.secret.data()),
                in.secretLength.value_or(static_cast<int32_t>(in.secret.size())),
                in.nullOut ? nullptr : &out, in.nullOutLength ? nullptr : &length);
    afterCall();
    outcome.untouched = out == &sentinel && length == -7;
    if (outcome.status == 1) {
      outcome.output.assign(reinterpret_cast<char *>(out), static_cast<std::size_t>(length));
      Sealwort_FreeBuffer(out);
    }
    return outcome;
  }
  char sentinel = 0;
  char *out = &sentinel;
  const char *text = in.nullText ? nullptr : in.text.c_str();
  char **result = in.nullOut ? nullptr : &out;
  if (f.kind == Kind::kMessage)
    outcome.status = f.message(text, result);
  else if (f.kind == Kind::kPasswordMessage)
    outcome.status = f.passwordMessage(in.nullSecret ? nullptr : in.secret.c_str(), text, result);
  afterCall();
  outcome.untouched = out == &sentinel;
  if (outcome.status == 1) {
    outcome.output = out;
    Sealwort_FreeBuffer(out);
  }
  return outcome;
}

// The result, or nothing when the call returned 0.
inline std::optional<std::string> Call(const Function &f, const Input &in) {
  Outcome outcome = Invoke(f, in, [] {});
  if (outcome.status != 1) return std::nullopt;
  return std::move(outcome.output);
}

// The row of a function of the table.
template <typename Pointer>
const Function &Row(Pointer pointer) {
  for (const Function &f : kFunctions)
    if (SelectPointer<Pointer>(f.message) == pointer ||
        SelectPointer<Pointer>(f.passwordMessage) == pointer ||
        SelectPointer<Pointer>(f.bytes) == pointer)
      return f;
  throw std::logic_error("not a function of the table");
}

inline std::optional<std::string> Call(Message2 f, const std::string &text) {
  return Call(Row(f), {text, ""});
}
inline std::optional<std::string> Call(Message3 f, const std::string &password,
                                       const std::string &text) {
  return Call(Row(f), {text, password});
}
inline std::optional<std::string> Call(AesFunction f, const std::string &data,
                                       const std::string &key) {
  return Call(Row(f), {data, key});
}

}  // namespace sealwort::test
