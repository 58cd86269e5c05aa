// Large host areas: the last one released is kept for the next that fits
// (from half its size up), never handed to two holders at once, and those
// too large to keep are unmapped.  A kept area shows by what it still
// holds; a fresh mapping is zeros.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "common/host_buffer.h"

// The sizes are Linux's: areas from 32 MiB are mapped, up to 512 MiB kept.
#ifdef __linux__
namespace sealwort::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr char kMark = 0x5a;

// A new area of `mib` MiB, and whether it held the mark at its start.
char *Area(std::size_t mib, bool &marked) {
  char *area = AllocateHostArea(mib * kMiB);
  marked = area[0] == kMark;
  return area;
}

void Release(char *area) {
  area[0] = kMark;
  ReleaseHostArea(area);
}

TEST(HostArea, TheLastReleasedLargeAreaServesTheNextThatFits) {
  bool marked = false;
  char *first = Area(48, marked);
  Release(first);
  char *again = Area(40, marked);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(marked);
  char *beside = Area(40, marked);  // the kept area is taken: a fresh one
  EXPECT_NE(beside, again);
  EXPECT_FALSE(marked);
  Release(again);
  Release(beside);
  char *large = Area(100, marked);  // more than the kept area holds
  EXPECT_FALSE(marked);
  Release(large);
  char *small = Area(40, marked);  // under half the kept area: a fresh one
  EXPECT_FALSE(marked);
  ReleaseHostArea(small);
  char *over = Area(1024, marked);  // past what is ever kept
  EXPECT_FALSE(marked);
  Release(over);
  char *next = Area(1024, marked);  // so it was not kept
  EXPECT_FALSE(marked);
  ReleaseHostArea(next);
}

// Threads taking and releasing large areas at once: each area has one
// holder, whose marks no other thread overwrites.
TEST(HostArea, NoTwoHoldersShareAnAreaAcrossThreads) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> clashes(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &clashes] {
      for (int i = 0; i < 200; ++i) {
        char *area = AllocateHostArea(40 * kMiB);
        area[1] = static_cast<char>(t);
        area[40 * kMiB - 1] = static_cast<char>(t);
        std::this_thread::yield();
        if (area[1] != static_cast<char>(t) || area[40 * kMiB - 1] != static_cast<char>(t))
          ++clashes[static_cast<std::size_t>(t)];
        ReleaseHostArea(area);
      }
    });
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(clashes[static_cast<std::size_t>(t)], 0) << t;
}
}  // namespace
}  // namespace sealwort::test
#endif
