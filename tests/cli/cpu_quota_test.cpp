// The cgroup CPU quota the command's default -j follows, read from a
// cgroup tree made in a scratch folder as the kernel lays it out.
#include "cpu_quota.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sealwort::cli {
namespace {

namespace fs = std::filesystem;

class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "sealwort-cgroup-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes `text` to FILE in the cgroup DIRECTORY (below the root).
  void Put(const std::string &directory, const std::string &file, const std::string &text) {
    fs::create_directories(root_ / directory);
    std::ofstream(root_ / directory / file) << text << "\n";
  }

  std::optional<unsigned> Limit(const std::string &membership) const {
    return CgroupCpuLimit(membership, root_.string());
  }

  fs::path root_;
};

TEST_F(CgroupTree, UnifiedQuotas) {
  const struct {
    const char *cpuMax;
    std::optional<unsigned> processors;
  } cases[] = {
      {"200000 100000", 2u},  // docker --cpus=2
      {"150000 100000", 2u},  // --cpus=1.5: rounded up
      {"50000 100000", 1u},   // half a processor is one thread
      {"1000 1000", 1u},
      {"max 100000", std::nullopt},
      {"max", std::nullopt},
      {"0 100000", std::nullopt},
      {"200000 0", std::nullopt},
      {"-1 100000", std::nullopt},
      {"two 100000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &c : cases) {
    Put("app.slice/job.scope", "cpu.max", c.cpuMax);
    EXPECT_EQ(Limit("0::/app.slice/job.scope\n"), c.processors) << c.cpuMax;
  }
}

TEST_F(CgroupTree, TheTightestOfTheCgroupsAbove) {
  Put("", "cpu.max", "max 100000");
  Put("a", "cpu.max", "300000 100000");
  Put("a/b", "cpu.max", "max 100000");
  Put("a/b/c", "cpu.max", "800000 100000");
  EXPECT_EQ(Limit("0::/a/b/c\n"), 3u);
  EXPECT_EQ(Limit("0::/a/b/c/\n"), 3u);
  EXPECT_EQ(Limit("0::/a\n"), 3u);
  Put("", "cpu.max", "100000 100000");
  EXPECT_EQ(Limit("0::/a/b/c\n"), 1u);
  // A cgroup namespace, or a tree mounted from inside a container: the
  // named cgroup is not below the root, whose own quota counts.
  EXPECT_EQ(Limit("0::/docker/0123abcd\n"), 1u);
}

TEST_F(CgroupTree, VersionOneQuotas) {
  Put("cpu,cpuacct/docker/x", "cpu.cfs_quota_us", "200000");
  Put("cpu,cpuacct/docker/x", "cpu.cfs_period_us", "100000");
  EXPECT_EQ(Limit("12:memory:/docker/x\n4:cpu,cpuacct:/docker/x\n1:name=systemd:/docker/x\n"), 2u);
  Put("cpu,cpuacct/docker/x", "cpu.cfs_quota_us", "-1");
  EXPECT_EQ(Limit("4:cpu,cpuacct:/docker/x\n"), std::nullopt);
  // Mounted as "cpu" alone, and a quota without its period.
  Put("cpu/job", "cpu.cfs_quota_us", "400000");
  EXPECT_EQ(Limit("1:cpu:/job\n"), std::nullopt);
  Put("cpu/job", "cpu.cfs_period_us", "100000");
  EXPECT_EQ(Limit("1:cpu:/job\n2:cpuacct:/job\n"), 4u);
  // cpuacct is not cpu.
  EXPECT_EQ(Limit("2:cpuacct:/job\n"), std::nullopt);
}

TEST_F(CgroupTree, BothVersionsAndNoQuota) {
  Put("cpu/job", "cpu.cfs_quota_us", "400000");
  Put("cpu/job", "cpu.cfs_period_us", "100000");
  Put("unit", "cpu.max", "300000 100000");
  EXPECT_EQ(Limit("1:cpu:/job\n0::/unit\n"), 3u);
  EXPECT_EQ(Limit("0::/nowhere\n"), std::nullopt);
  EXPECT_EQ(Limit(""), std::nullopt);
  EXPECT_EQ(Limit("garbage\n0:\n::\n0::relative\n"), std::nullopt);
}

}  // namespace
}  // namespace sealwort::cli
