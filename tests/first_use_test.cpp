// What the first message call does, in a process of its own: nothing before
// it acquires a provider context, a failed initialization is retried, and
// racing first calls share one context.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/library.h"
#include "sealwort.h"
#include "support/contract.h"
#include "support/counting_provider.h"

namespace sealwort::test {
namespace {

TEST(FirstUse, InitializesOnceOnTheFirstValidMessageCall) {
  CountProviderCalls();
  ASSERT_EQ(AcquiredContexts(), 0) << "this test must run in a fresh process";

  // Calls that fail their own argument check, and AES calls, initialize nothing.
  EXPECT_EQ(Sealwort_EncryptMessage("x", nullptr), 0);
  EXPECT_EQ(Sealwort_DecryptMessageWithPasswordAndUTF8("p", "x", nullptr), 0);
  unsigned char *out = nullptr;
  int32_t length = 0;
  ASSERT_EQ(Sealwort_AES_Encrypt(nullptr, 0, nullptr, 0, &out, &length), 1);
  Sealwort_FreeBuffer(out);
  EXPECT_EQ(AcquiredContexts(), 0);
  EXPECT_FALSE(api::g_defaultMessageKey.ready());

  // A provider that fails leaves the passphrase empty and is tried again.
  FailAcquisitions(2, static_cast<Status>(0x80090020u) /* NTE_FAIL */);
  char *text = nullptr;
  EXPECT_EQ(Sealwort_EncryptMessage("x", &text), 0);
  EXPECT_EQ(Sealwort_EncryptMessageWithPassword("pw", "x", &text), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(api::g_defaultMessageKey.ready());
  EXPECT_FALSE(api::g_defaultMessageKey.key().prepared());
  EXPECT_EQ(AcquiredContexts(), 0);

  // Racing first calls: one context between them, every result right.
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  std::atomic<bool> go{false};
  std::vector<std::string> results(16);
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      char *r = nullptr;
      if (Sealwort_EncryptMessageWithPassword("password", "Hello, world", &r) != 1) {
        ++wrong;
        return;
      }
      results[static_cast<std::size_t>(t)] = r;
      Sealwort_FreeBuffer(r);
    });
  }
  go.store(true);
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  const std::string answer =
      ContractAnswer("answer", "EncryptMessageWithPassword", {"password", "Hello, world"});
  for (const auto &r : results) EXPECT_EQ(r, answer);
  EXPECT_EQ(AcquiredContexts(), 1);
  EXPECT_TRUE(api::g_defaultMessageKey.ready());
  char *plain = nullptr;
  ASSERT_EQ(Sealwort_EncryptMessage("Hello, world", &plain), 1);
  EXPECT_EQ(std::string(plain), ContractAnswer("default", "EncryptMessage", {"Hello, world"}));
  Sealwort_FreeBuffer(plain);
}

}  // namespace
}  // namespace sealwort::test
