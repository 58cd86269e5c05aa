// The choice of the CBC path: from a set of CPU features, the first path of
// the table those features run, and the environment's switch that keeps
// the choice off the AVX-512 loop.
#include <gtest/gtest.h>

#include <cstdlib>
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

// Sets the switch, or unsets it for nullptr.
void SetSwitch(const char *value) {
#ifdef _WIN32
  ASSERT_EQ(_putenv_s("SEALWORT_NO_VAES512", value ? value : ""), 0);
#else
  ASSERT_EQ(value ? setenv("SEALWORT_NO_VAES512", value, 1) : unsetenv("SEALWORT_NO_VAES512"), 0);
#endif
}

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

TEST(AesCbcChoice, TheSwitchTurnsOffOnlyTheAvx512Loop) {
  const unsigned all = kCpuAesNi | kCpuVaesYmm | kCpuVaesZmm;
  struct Case {
    const char *value;
    unsigned features;
  };
  const Case cases[] = {
      {nullptr, all},
      {"", all},
      {"0", all},
      {"1", kCpuAesNi | kCpuVaesYmm},
      {"yes", kCpuAesNi | kCpuVaesYmm},
      {"00", kCpuAesNi | kCpuVaesYmm},
  };
  for (const Case &c : cases)
    EXPECT_EQ(aes::WithoutSwitchedOff(all, c.value), c.features)
        << "value " << (c.value ? c.value : "(unset)");
  EXPECT_EQ(aes::WithoutSwitchedOff(kCpuAesNi, "1"), kCpuAesNi);
}

// The process's choice reads the switch: with it set, never the AVX-512
// loop, whatever the CPU; without it, the first path this CPU runs.
TEST(AesCbcChoice, TheProcessChoiceFollowsTheSwitch) {
  const char *saved = std::getenv("SEALWORT_NO_VAES512");
  const std::string restore = saved ? saved : "";
  SetSwitch("1");
  aes::UseCbcPath(nullptr);
  const std::string off = aes::CurrentCbcPath().name;
  SetSwitch(nullptr);
  aes::UseCbcPath(nullptr);
  const std::string on = aes::CurrentCbcPath().name;
  SetSwitch(saved ? restore.c_str() : nullptr);
  aes::UseCbcPath(nullptr);

  const unsigned cpu = aes::DetectCpuFeatures();
  EXPECT_NE(off, "VAES-512");
  EXPECT_EQ(off, Chosen(cpu & ~static_cast<unsigned>(kCpuVaesZmm)));
  EXPECT_EQ(on, Chosen(cpu));
}

}  // namespace
}  // namespace sealwort::test
