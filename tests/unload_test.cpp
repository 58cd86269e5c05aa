// A host that loads the library, converts text on a thread that stays
// alive, and unloads it: nothing may keep the library mapped (a per-thread
// object with a destructor would, until that thread ends).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

bool Mapped(const std::string &name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

TEST(Unload, AUtf8CallOnALiveThreadLeavesNothingMapped) {
  void *library = dlopen(SEALWORT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Encrypt = int (*)(const char *, char **);
  using Free = void (*)(void *);
  const auto encrypt = reinterpret_cast<Encrypt>(dlsym(library, "Sealwort_EncryptMessageWithUTF8"));
  const auto release = reinterpret_cast<Free>(dlsym(library, "Sealwort_FreeBuffer"));
  ASSERT_NE(encrypt, nullptr);
  ASSERT_NE(release, nullptr);

  std::mutex lock;
  std::condition_variable changed;
  bool called = false, unloaded = false;
  int result = 0;
  std::thread host([&] {
    // A character set iconv converts, so that a descriptor is opened.
    const locale_t latin1 = newlocale(LC_ALL_MASK, "en_US.ISO-8859-1", nullptr);
    if (latin1 != nullptr) uselocale(latin1);
    char *out = nullptr;
    result = latin1 != nullptr ? encrypt("caf\xE9", &out) : -1;
    if (result == 1) release(out);
    uselocale(LC_GLOBAL_LOCALE);
    if (latin1 != nullptr) freelocale(latin1);
    std::unique_lock<std::mutex> hold(lock);
    called = true;
    changed.notify_all();
    changed.wait(hold, [&] { return unloaded; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return called; });
  }
  ASSERT_EQ(result, 1) << "en_US.ISO-8859-1 is missing: run scripts/setup.sh";
  const std::string name = std::string(SEALWORT_LIBRARY_PATH).substr(
      std::string(SEALWORT_LIBRARY_PATH).rfind('/') + 1);
  EXPECT_TRUE(Mapped(name));
  EXPECT_EQ(dlclose(library), 0);
  EXPECT_FALSE(Mapped(name)) << "the library stays mapped while the thread that used it lives";
  {
    std::lock_guard<std::mutex> hold(lock);
    unloaded = true;
  }
  changed.notify_all();
  host.join();
}

}  // namespace
