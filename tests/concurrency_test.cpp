// Many threads mixing all thirteen functions: every result must equal the
// single-threaded answer for the same input.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sealwort.h"
#include "support/locale_scope.h"

namespace sealwort::test {
namespace {

using Job = std::function<std::string()>;

std::string Text(int (*f)(const char *, char **), const std::string &m) {
  char *out = nullptr;
  if (f(m.c_str(), &out) != 1) return "<failed>";
  std::string r(out);
  Sealwort_FreeBuffer(out);
  return r;
}

std::string Text(int (*f)(const char *, const char *, char **), const std::string &p,
                 const std::string &m) {
  char *out = nullptr;
  if (f(p.c_str(), m.c_str(), &out) != 1) return "<failed>";
  std::string r(out);
  Sealwort_FreeBuffer(out);
  return r;
}

std::string Bytes(int (*f)(const unsigned char *, int32_t, const unsigned char *, int32_t,
                           unsigned char **, int32_t *),
                  const std::string &d, const std::string &k) {
  unsigned char *out = nullptr;
  int32_t n = 0;
  if (f(reinterpret_cast<const unsigned char *>(d.data()), static_cast<int32_t>(d.size()),
        reinterpret_cast<const unsigned char *>(k.data()), static_cast<int32_t>(k.size()), &out,
        &n) != 1)
    return "<failed>";
  std::string r(reinterpret_cast<char *>(out), static_cast<std::size_t>(n));
  Sealwort_FreeBuffer(out);
  return r;
}

std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  for (int i = 0; i < 6; ++i) {
    const std::string message =
        "message " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 37, 'x') + "\xC3\xA9";
    const std::string password = "password-" + std::to_string(i * 7);
    const std::string data(static_cast<std::size_t>(i * 100 + 3), static_cast<char>('a' + i));
    const std::string key(static_cast<std::size_t>(i * 5), 'k');
    const std::string encrypted = Text(Sealwort_EncryptMessage, message);
    const std::string withPassword = Text(Sealwort_EncryptMessageWithPassword, password, message);
    const std::string aes = Bytes(Sealwort_AES_Encrypt, data, key);
    jobs.push_back([=] { return Text(Sealwort_EncryptMessage, message); });
    jobs.push_back([=] { return Text(Sealwort_DecryptMessage, encrypted); });
    jobs.push_back([=] { return Text(Sealwort_EncryptMessageWithPassword, password, message); });
    jobs.push_back(
        [=] { return Text(Sealwort_DecryptMessageWithPassword, password, withPassword); });
    jobs.push_back([=] { return Text(Sealwort_EncryptMessageWithUTF8, message); });
    jobs.push_back([=] { return Text(Sealwort_DecryptMessageWithUTF8, encrypted); });
    jobs.push_back(
        [=] { return Text(Sealwort_EncryptMessageWithPasswordAndUTF8, password, message); });
    jobs.push_back(
        [=] { return Text(Sealwort_DecryptMessageWithPasswordAndUTF8, password, withPassword); });
    jobs.push_back([=] { return Bytes(Sealwort_AES_Encrypt, data, key); });
    jobs.push_back([=] { return Bytes(Sealwort_AES_Decrypt, aes, key); });
    jobs.push_back([=] { return Bytes(Sealwort_AES_EncryptWithUTF8, data, key); });
    jobs.push_back([=] { return Bytes(Sealwort_AES_DecryptWithUTF8, aes, key); });
    jobs.push_back([] {
      Sealwort_FreeBuffer(nullptr);
      return std::string("freed");
    });
  }
  return jobs;
}

TEST(Concurrency, ThreadsMixingEveryFunctionGetTheSingleThreadedAnswers) {
  SEALWORT_USE_LOCALE("en_US.UTF-8");
  const std::vector<Job> jobs = Jobs();
  std::vector<std::string> expected;
  for (const Job &job : jobs) expected.push_back(job());
  for (const std::string &e : expected) ASSERT_NE(e, "<failed>");

  constexpr int kThreads = 8;
  constexpr int kRounds = 6;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      LocaleScope scope("en_US.UTF-8");
      for (int round = 0; round < kRounds; ++round)
        for (std::size_t j = 0; j < jobs.size(); ++j) {
          const std::size_t index = (j * 7 + static_cast<std::size_t>(t) * 13) % jobs.size();
          if (jobs[index]() != expected[index]) ++mismatches;
        }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace sealwort::test
