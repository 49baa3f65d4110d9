// The private work folder: its own for each process, kept by the process
// that made it (never removed by a forked child leaving), removed when the
// process that made it ends.
#include "store/work_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/child_process.h"

namespace canalix::store {
namespace {

// Run by the test below in a process of its own: writes its folder's path
// into the file the environment names, then lets the process end normally.
TEST(WorkFolderProbe, WritesItsPath) {
  const char* out = std::getenv("CANALIX_WORK_FOLDER_PROBE");
  if (!out) GTEST_SKIP() << "only run as the probe of WorkFolder.IsPrivateToItsProcessAndGoesWithIt";
  std::ofstream(out) << privateWorkFolder().string();
}

TEST(WorkFolder, IsPrivateToItsProcessAndGoesWithIt) {
  if (std::getenv("CANALIX_WORK_FOLDER_PROBE")) GTEST_SKIP();
  const std::filesystem::path mine = privateWorkFolder();
  EXPECT_TRUE(mine.is_absolute());
  EXPECT_TRUE(std::filesystem::is_directory(mine));
  EXPECT_EQ(privateWorkFolder(), mine) << "one folder for the whole run";

  // Another process: a folder of its own, gone once it has ended.
  const std::filesystem::path report = mine / "probe.txt";
  const std::string command = "CANALIX_WORK_FOLDER_PROBE=" + report.string() +
                              " " + std::filesystem::read_symlink("/proc/self/exe").string() + " --gtest_filter=WorkFolderProbe.WritesItsPath >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string theirs;
  std::getline(std::ifstream(report), theirs);
  std::filesystem::remove(report);
  ASSERT_FALSE(theirs.empty());
  EXPECT_NE(std::filesystem::path(theirs), mine);
  EXPECT_FALSE(std::filesystem::exists(theirs)) << "removed when its process ended";

  // A forked child ending through exit() leaves its parent's folder alone.
  canalix::testing::Child child([&](canalix::testing::Child&) -> int {
    if (privateWorkFolder() != mine) return 1;
    std::exit(0);
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(mine));
}

}  // namespace
}  // namespace canalix::store
