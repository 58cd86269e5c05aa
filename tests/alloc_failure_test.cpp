// Running out of memory at every allocation point of every cipher function:
// each failing point gives 0, leaves the out-parameters as the caller set
// them and leaks nothing, and the next call works normally.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sealwort.h"
#include "support/failing_allocator.h"
#include "support/locale_scope.h"

namespace sealwort::test {
namespace {

namespace alloc = allocator;

// One call with its out-parameters pre-set to sentinels; the result's bytes
// when it succeeded.
struct Outcome {
  int status;
  bool untouched;
  std::string result;
};

using Call = std::function<Outcome()>;

Call Finish(std::function<int(char **)> invoke) {
  return [=] {
    char sentinel = 0;
    char *out = &sentinel;
    const int status = invoke(&out);
    alloc::Disarm();  // what follows is the test's own work
    Outcome outcome{status, out == &sentinel, {}};
    if (status == 1) {
      outcome.result = out;
      Sealwort_FreeBuffer(out);
    }
    return outcome;
  };
}

Call Text(int (*function)(const char *, char **), std::string message) {
  return Finish([=](char **out) { return function(message.c_str(), out); });
}

Call Text(int (*function)(const char *, const char *, char **), std::string password,
          std::string message) {
  return Finish([=](char **out) { return function(password.c_str(), message.c_str(), out); });
}

template <typename Function>
Call Bytes(Function function, std::string data, std::string key) {
  return [=] {
    unsigned char sentinel = 0;
    unsigned char *out = &sentinel;
    int32_t length = -7;
    const int status = function(reinterpret_cast<const unsigned char *>(data.data()),
                                static_cast<int32_t>(data.size()),
                                reinterpret_cast<const unsigned char *>(key.data()),
                                static_cast<int32_t>(key.size()), &out, &length);
    alloc::Disarm();
    Outcome outcome{status, out == &sentinel && length == -7, {}};
    if (status == 1) {
      outcome.result.assign(reinterpret_cast<char *>(out), static_cast<std::size_t>(length));
      Sealwort_FreeBuffer(out);
    }
    return outcome;
  };
}

std::string Ciphertext(Call call) { return call().result; }

struct Case {
  std::string name;
  Call call;
};

std::vector<Case> Cases() {
  const std::string latin1 =
      "Gr\xFC\xDF"
      "e, a longer message to pass through every step";
  const std::string msg = Ciphertext(Text(Sealwort_EncryptMessage, latin1));
  const std::string pwMsg = Ciphertext(Text(Sealwort_EncryptMessageWithPassword, "pw", latin1));
  const std::string utf8Msg = Ciphertext(Text(Sealwort_EncryptMessageWithUTF8, latin1));
  const std::string pwUtf8Msg =
      Ciphertext(Text(Sealwort_EncryptMessageWithPasswordAndUTF8, "pw", latin1));
  const std::string data(100, '\xE9');
  const std::string aes = Ciphertext(Bytes(Sealwort_AES_Encrypt, data, "key"));
  const std::string aesUtf8 = Ciphertext(Bytes(Sealwort_AES_EncryptWithUTF8, data, "key"));
  // Every call holds copies of its strings.
  return {
      {"EncryptMessage", Text(Sealwort_EncryptMessage, latin1)},
      {"DecryptMessage", Text(Sealwort_DecryptMessage, msg)},
      {"EncryptMessageWithPassword", Text(Sealwort_EncryptMessageWithPassword, "pw", latin1)},
      {"DecryptMessageWithPassword", Text(Sealwort_DecryptMessageWithPassword, "pw", pwMsg)},
      {"EncryptMessageWithUTF8", Text(Sealwort_EncryptMessageWithUTF8, latin1)},
      {"DecryptMessageWithUTF8", Text(Sealwort_DecryptMessageWithUTF8, utf8Msg)},
      {"EncryptMessageWithPasswordAndUTF8",
       Text(Sealwort_EncryptMessageWithPasswordAndUTF8, "pw", latin1)},
      {"DecryptMessageWithPasswordAndUTF8",
       Text(Sealwort_DecryptMessageWithPasswordAndUTF8, "pw", pwUtf8Msg)},
      {"AES_Encrypt", Bytes(Sealwort_AES_Encrypt, data, "key")},
      {"AES_Decrypt", Bytes(Sealwort_AES_Decrypt, aes, "key")},
      {"AES_EncryptWithUTF8", Bytes(Sealwort_AES_EncryptWithUTF8, data, "key")},
      {"AES_DecryptWithUTF8", Bytes(Sealwort_AES_DecryptWithUTF8, aesUtf8, "key")},
  };
}

TEST(AllocationFailure, EveryPointOfEveryFunctionFailsCleanly) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const std::vector<Case> cases = Cases();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome expected = c.call();  // also warms up lazily made state
    ASSERT_EQ(expected.status, 1);
    long points = 0;
    for (long k = 1;; ++k) {
      // The first failing call at a point may set up state that lives on
      // (a lazily made singleton on the failure path); the second must
      // leave nothing behind.
      long live = 0;
      Outcome outcome{};
      for (int attempt = 0; attempt < 2; ++attempt) {
        live = alloc::LiveBlocks();
        alloc::FailAt(k);
        outcome = c.call();
        alloc::Disarm();
      }
      if (!alloc::Failed()) {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.result, expected.result);
        break;
      }
      ++points;
      if (outcome.status == 1) {
        // A failure the call could absorb must not change its result.
        EXPECT_EQ(outcome.result, expected.result) << "allocation " << k;
      } else {
        EXPECT_EQ(outcome.status, 0) << "allocation " << k;
        EXPECT_TRUE(outcome.untouched) << "allocation " << k;
      }
      EXPECT_EQ(alloc::LiveBlocks(), live) << "leak after failing allocation " << k;
      const Outcome after = c.call();
      EXPECT_EQ(after.status, 1) << "call after failing allocation " << k;
      EXPECT_EQ(after.result, expected.result);
    }
    EXPECT_GT(points, 0);
    std::printf("[ points   ] %-36s %ld allocation points%s\n", c.name.c_str(), points,
                alloc::CoversMalloc() ? "" : " (operator new only)");
  }
}

}  // namespace
}  // namespace sealwort::test
