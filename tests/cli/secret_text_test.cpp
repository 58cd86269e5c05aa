// The command's secrets' storage: every block a SecretText releases, as it
// grows and when it goes, is wiped first. The global allocation functions
// are replaced here so that each block is read as it is freed.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "secret_text.h"

namespace {

constexpr char kSecret[] = "correct horse battery staple";
bool g_watching = false;
int g_released = 0;
int g_holdingSecret = 0;

void Released(void *p, std::size_t size) {
  if (!g_watching || p == nullptr) return;
  ++g_released;
  if (memmem(p, size, kSecret, sizeof kSecret - 1) != nullptr) ++g_holdingSecret;
}

}  // namespace

void *operator new(std::size_t size) {
  if (void *p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
  Released(p, p ? malloc_usable_size(p) : 0);
  std::free(p);
}
void operator delete(void *p, std::size_t size) noexcept {
  Released(p, size);
  std::free(p);
}

namespace sealwort::cli {
namespace {

struct Watch {
  Watch() { g_watching = true, g_released = 0, g_holdingSecret = 0; }
  ~Watch() { g_watching = false; }
};

TEST(SecretText, EveryReleasedBlockIsWiped) {
  {
    Watch watch;
    {
      SecretText text(kSecret, sizeof kSecret - 1);
      for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char>('a' + i % 26));
      text.append(kSecret, sizeof kSecret - 1);
      SecretText copy = text;
      for (int i = 0; i < 100; ++i) copy.pop_back();
      EXPECT_NE(copy, text);
    }
    EXPECT_GT(g_released, 10) << "growth released no blocks: the test saw nothing";
    EXPECT_EQ(g_holdingSecret, 0) << "blocks released with the secret in them";
  }
  // The same through a plain vector is seen: the watch works.
  {
    Watch watch;
    { std::vector<char> plain(kSecret, kSecret + sizeof kSecret); }
    EXPECT_EQ(g_holdingSecret, 1);
  }
}

}  // namespace
}  // namespace sealwort::cli
