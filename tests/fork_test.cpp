// A fork while other threads make their first message calls, as prefork
// servers and Python's multiprocessing do: the child must be able to call
// every function.  Each trial runs in a process of its own in which nothing
// has initialized the library yet; its children check their answers under
// an alarm, so a hang is a failure, not a stuck test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sealwort.h"
#include "support/contract.h"
#include "support/functions.h"

namespace sealwort::test {
namespace {

constexpr int kTrials = 300;
constexpr int kThreads = 8;
constexpr int kForksPerTrial = 3;
constexpr unsigned kChildSeconds = 5;

// From the call contract, read by the test before any fork.
std::string kDefaultAnswer, kPasswordAnswer;

// Every cipher function once, each decryption on its encryption's output;
// 0 when all give the known answers.
int CheckEveryFunction() {
  const Input message{"Hello, world", "password"};
  const Input bytes{"Hello, world", "0123456789abcdef"};
  for (const Function &f : kFunctions) {
    if (f.kind == Kind::kRelease || f.decrypts()) continue;
    const Input &in = f.kind == Kind::kBytes ? bytes : message;
    const std::optional<std::string> cipher = Call(f, in);
    if (!cipher) return 1;
    const std::string name = f.name;
    if (name == "Sealwort_EncryptMessage" && *cipher != kDefaultAnswer) return 2;
    if (name == "Sealwort_EncryptMessageWithPassword" && *cipher != kPasswordAnswer) return 2;
    std::string decryption = name;
    decryption.replace(decryption.find("Encrypt"), 7, "Decrypt");
    for (const Function &d : kFunctions)
      if (decryption == d.name && Call(d, Input{*cipher, in.secret}) != in.text) return 3;
  }
  return 0;
}

// One trial: first calls racing on eight threads, forks among them.  Exits
// with the number of children that hung or answered wrongly.
[[noreturn]] void Trial() {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      char *out = nullptr;
      const int ok = t % 2 == 0 ? Sealwort_EncryptMessage("x", &out)
                                : Sealwort_EncryptMessageWithPassword("pw", "x", &out);
      if (ok == 1) Sealwort_FreeBuffer(out);
    });
  go.store(true);
  std::vector<pid_t> children;
  for (int f = 0; f < kForksPerTrial; ++f) {
    const pid_t child = fork();
    if (child == 0) {
      alarm(kChildSeconds);
      _exit(CheckEveryFunction());
    }
    if (child > 0) children.push_back(child);
  }
  for (auto &thread : threads) thread.join();
  int bad = kForksPerTrial - static_cast<int>(children.size());
  for (const pid_t child : children) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ++bad;
  }
  _exit(bad);
}

TEST(Fork, ChildrenOfAForkDuringFirstCallsCanCallEveryFunction) {
  kDefaultAnswer = ContractAnswer("default", "EncryptMessage", {"Hello, world"});
  kPasswordAnswer =
      ContractAnswer("answer", "EncryptMessageWithPassword", {"password", "Hello, world"});
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // gdb shows the hung child in the sanitizer's allocator, waiting on a
  // size-class lock another thread held at the fork.
  GTEST_SKIP() << "the sanitizer's allocator keeps its lock across fork(): children of a "
                  "multithreaded process hang inside it";
#endif
  for (int trial = 0; trial < kTrials; ++trial) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) Trial();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // One failed trial is enough: each hung child costs the whole alarm.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "trial " << trial << ": " << (WIFEXITED(status) ? WEXITSTATUS(status) : kForksPerTrial)
        << " of " << kForksPerTrial << " children hung or answered wrongly";
  }
}

}  // namespace
}  // namespace sealwort::test
