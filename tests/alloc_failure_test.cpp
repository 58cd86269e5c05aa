// Running out of memory at every allocation point of every cipher function:
// each failing point gives 0, leaves the out-parameters as the caller set
// them and leaks nothing, and the next call works normally.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sealwort.h"
#include "support/failing_allocator.h"
#include "support/functions.h"
#include "support/locale_scope.h"

namespace sealwort::test {
namespace {

struct Case {
  const Function &function;
  Input input;
  Outcome Run() const { return Invoke(function, input, allocator::Disarm); }
};

// Every cipher function of the table; a decryption reads what its
// encryption made.  Every case holds copies of its strings.
std::vector<Case> Cases() {
  const std::string latin1 =
      "Gr\xFC\xDF"
      "e, a longer message to pass through every step";
  const std::string data(100, '\xE9');
  std::vector<Case> cases;
  for (const Function &f : kFunctions) {
    if (f.kind == Kind::kRelease) continue;
    Input in = f.kind == Kind::kBytes             ? Input{data, "key"}
               : f.kind == Kind::kPasswordMessage ? Input{latin1, "pw"}
                                                  : Input{latin1, ""};
    if (f.decrypts()) in.text = Call(EncryptionOf(f), in).value();
    cases.push_back({f, in});
  }
  return cases;
}

TEST(AllocationFailure, EveryPointOfEveryFunctionFailsCleanly) {
  SEALWORT_USE_LOCALE("en_US.ISO-8859-1");
  const std::vector<Case> cases = Cases();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.function.name);
    const Outcome expected = c.Run();  // also warms up lazily made state
    ASSERT_EQ(expected.status, 1);
    long points = 0;
    for (long k = 1;; ++k) {
      // The first failing call at a point may set up state that lives on
      // (a lazily made singleton on the failure path); the second must
      // leave nothing behind.
      long live = 0;
      Outcome outcome{};
      for (int attempt = 0; attempt < 2; ++attempt) {
        live = allocator::LiveBlocks();
        allocator::FailAt(k);
        outcome = c.Run();
        allocator::Disarm();
      }
      if (!allocator::Failed()) {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, expected.output);
        break;
      }
      ++points;
      if (outcome.status == 1) {
        // A failure the call could absorb must not change its result.
        EXPECT_EQ(outcome.output, expected.output) << "allocation " << k;
      } else {
        EXPECT_EQ(outcome.status, 0) << "allocation " << k;
        EXPECT_TRUE(outcome.untouched) << "allocation " << k;
      }
      EXPECT_EQ(allocator::LiveBlocks(), live) << "leak after failing allocation " << k;
      const Outcome after = c.Run();
      EXPECT_EQ(after.status, 1) << "call after failing allocation " << k;
      EXPECT_EQ(after.output, expected.output);
    }
    EXPECT_GT(points, 0);
    std::printf("[ points   ] %-45s %ld allocation points%s\n", c.function.name, points,
                allocator::CoversMalloc() ? "" : " (operator new only)");
  }
}

}  // namespace
}  // namespace sealwort::test
