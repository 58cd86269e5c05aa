// Many threads mixing all thirteen functions: every result must equal the
// single-threaded answer for the same input.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sealwort.h"
#include "support/functions.h"
#include "support/locale_scope.h"

namespace sealwort::test {
namespace {

using Job = std::function<std::optional<std::string>()>;

// Every function of the table on six inputs; a decryption reads what its
// encryption made of the same input.
std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  for (int i = 0; i < 6; ++i) {
    const std::string message = "message " + std::to_string(i) +
                                std::string(static_cast<std::size_t>(i) * 37, 'x') + "\xC3\xA9";
    const std::string password = "password-" + std::to_string(i * 7);
    // Data runs over 3, 103, up to 503 bytes, none a multiple of 16, and the keys below over 0, 5,
    // up to 25 bytes, under the 33 that the call contract refuses.
    const std::string data(static_cast<std::size_t>(i * 100 + 3), static_cast<char>('a' + i));
    const std::string key(static_cast<std::size_t>(i * 5), 'k');
    for (const Function &f : kFunctions) {
      if (f.kind == Kind::kRelease) {
        jobs.push_back([] {
          Sealwort_FreeBuffer(nullptr);
          // A fixed value, so that the release job passes the has_value check and compares equal
          // like the rest.
          return std::optional<std::string>("freed");
        });
        continue;
      }
      Input in = f.kind == Kind::kBytes ? Input{data, key} : Input{message, password};
      if (f.decrypts()) in.text = Call(EncryptionOf(f), in).value_or("<failed>");
      // The input is copied because it dies with this iteration; f is an element of kFunctions,
      // which outlives the jobs.
      jobs.push_back([&f, in] { return Call(f, in); });
    }
  }
  return jobs;
}

TEST(Concurrency, ThreadsMixingEveryFunctionGetTheSingleThreadedAnswers) {
  SEALWORT_USE_LOCALE("en_US.UTF-8");
  const std::vector<Job> jobs = Jobs();
  std::vector<std::optional<std::string>> expected;
  for (const Job &job : jobs) expected.push_back(job());
  // A failed call must stop the test here, since two empty optionals compare equal and would later
  // pass as a match.
  for (const auto &e : expected) ASSERT_TRUE(e.has_value());

  constexpr int kThreads = 8;
  constexpr int kRounds = 6;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      LocaleScope scope("en_US.UTF-8");
      for (int round = 0; round < kRounds; ++round)
        for (std::size_t j = 0; j < jobs.size(); ++j) {
          // With 13 functions and 6 inputs there are 78 jobs. 7 shares no factor with 78, so a
          // round runs each job once, in an order that mixes functions and inputs: thread 1 runs
          // 13, 20, 27 and so on to 76, then 5.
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
