// The provider the engine runs on, through its interface: on Windows
// advapi32 itself, so the expectations are the real CryptoAPI's, and
// elsewhere the project's MD5 and RC4, which must give the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "message/encrypt_engine.h"
#include "provider/provider.h"
#include "support/bytes.h"
#include "support/counting_provider.h"

namespace sealwort::test {
namespace {

TEST(Provider, EachRunTakesTheKeystreamFromItsStart) {
  const provider::Provider &p = provider::Platform();
  provider::Context context = 0;
  ASSERT_EQ(p.acquire(&context), kOk);
  ASSERT_NE(context, 0u);
  // Messages and their terminators, as the real CryptoAPI encrypts them.
  const struct {
    std::string password;
    Bytes plain;
    const char *cipher;
  } cases[] = {
      {"secret", {'h', 'e', 'l', 'l', 'o', 0}, "67af0e9668da"},
      {"secret", {}, ""},
  };
  for (const auto &c : cases) {
    provider::Key key = 0;
    ASSERT_EQ(p.deriveKey(context, reinterpret_cast<const unsigned char *>(c.password.data()),
                          c.password.size(), &key),
              kOk);
    for (int i = 0; i < 2; ++i) {
      Bytes data = c.plain;
      ASSERT_EQ(p.run(key, data.data(), data.size()), kOk);
      EXPECT_EQ(Hex(data), c.cipher) << "run " << i;
      ASSERT_EQ(p.run(key, data.data(), data.size()), kOk);
      EXPECT_EQ(data, c.plain) << "run " << i << " is its own inverse";
    }
    p.destroyKey(key);
  }
  p.release(context);
}

// Use(nullptr) gives the engine the platform's provider back: a context
// acquired after it no longer goes through the double.
TEST(Provider, AnEngineAfterUseOfNothingRunsOnThePlatformsProvider) {
  CountProviderCalls();
  const long acquired = AcquiredContexts();
  provider::Use(nullptr);
  {
    message::CEncryptEngine engine;
    ASSERT_EQ(engine.Init(), kOk);
    HostBuffer text;
    ASSERT_EQ(engine.EncryptString("secret", "hello", text), kOk);
    EXPECT_EQ(std::string(text.data(), text.size()), "Z68Olmja");
  }
  EXPECT_EQ(AcquiredContexts(), acquired);
  CountProviderCalls();
  {
    message::CEncryptEngine engine;
    ASSERT_EQ(engine.Init(), kOk);
  }
  EXPECT_EQ(AcquiredContexts(), acquired + 1);
}

}  // namespace
}  // namespace sealwort::test
