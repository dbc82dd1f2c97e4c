// The portable archive: made by cpack, unpacked into folders with awkward
// names and played from there.
#include <gtest/gtest.h>

#include "tests/install/support/installation.h"

namespace installtest {
namespace {

// One archive for every case: making it installs the whole game again.
class Unpacked : public testing::TestWithParam<FolderName> {
 protected:
  static void SetUpTestSuite() {
    packages = new TempFolder;
    archive = MakeArchive(packages->Root(), &cpackOutput);
  }
  static void TearDownTestSuite() { delete packages; }
  static TempFolder* packages;
  static fs::path archive;
  static std::string cpackOutput;
};
TempFolder* Unpacked::packages = nullptr;
fs::path Unpacked::archive;
std::string Unpacked::cpackOutput;

TEST_P(Unpacked, RunsScoresAndEndsCleanly) {
  ASSERT_TRUE(fs::is_regular_file(archive)) << cpackOutput;
  EXPECT_EQ(archive.filename().string(), ExpectedArchiveName());
  TempFolder temp;
  std::string output;
  fs::path root = Unpack(archive, fs::path(temp.Root()) / GetParam().bytes, &output);
  ASSERT_FALSE(root.empty()) << output;
  PlayInstalledGame(root);
}

INSTANTIATE_TEST_SUITE_P(Folders, Unpacked, testing::ValuesIn(FolderNames),
                         [](const testing::TestParamInfo<FolderName>& info) { return info.param.name; });

}  // namespace
}  // namespace installtest
