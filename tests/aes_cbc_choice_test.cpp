// The choice of the CBC path: from a set of CPU features, the first path of
// the table those features run, and the process's choice from its CPU's.
#include <gtest/gtest.h>

#include <string>

#include "aes/cbc_paths.h"

namespace sealwort::test {
namespace {

using aes::kCpuAesNi;
using aes::kCpuVaesYmm;
using aes::kCpuVaesZmm;

// The VAES paths each build has: the ymm loop in x86 code, the zmm loop in
// 64-bit x86 code where the build includes it.
#if defined(__x86_64__) || defined(__i386__)
constexpr bool kHasYmm = true;
#else
constexpr bool kHasYmm = false;
#endif
#if defined(__x86_64__)
constexpr bool kHasZmm = SEALWORT_VAES512 != 0;
#else
constexpr bool kHasZmm = false;
#endif

std::string Chosen(unsigned features) { return aes::ChooseCbcPath(features).name; }

TEST(AesCbcChoice, TakesTheFirstPathTheFeaturesRun) {
  const std::string ymm = kHasYmm ? "VAES-256" : "AES-NI";
  const std::string zmm = kHasZmm ? "VAES-512" : ymm;
  struct Case {
    unsigned features;
    std::string path;
  };
  const Case cases[] = {
      {kCpuAesNi | kCpuVaesYmm | kCpuVaesZmm, zmm},
      {kCpuAesNi | kCpuVaesZmm, kHasZmm ? "VAES-512" : "AES-NI"},
      {kCpuAesNi | kCpuVaesYmm, ymm},
      {kCpuAesNi, "AES-NI"},
      // The VAES loops finish their tails with AES-NI's, so they need it.
      {kCpuVaesYmm | kCpuVaesZmm, "portable"},
      {0u, "portable"},
  };
  for (const Case &c : cases) EXPECT_EQ(Chosen(c.features), c.path) << "features " << c.features;
}

// The process's choice is the first path this CPU runs.
TEST(AesCbcChoice, TheProcessTakesTheFirstPathItsCpuRuns) {
  aes::UseCbcPath(nullptr);
  EXPECT_EQ(aes::CurrentCbcPath().name, Chosen(aes::DetectCpuFeatures()));
}

}  // namespace
}  // namespace sealwort::test
