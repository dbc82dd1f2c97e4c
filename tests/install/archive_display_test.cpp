// The portable archive: made by cpack, unpacked into folders with awkward
// names and played from there.
#include <gtest/gtest.h>

#include "tests/install/support/installation.h"
#include "tests/install/support/package_suite.h"

namespace installtest {
namespace {

class Unpacked : public PackageSuite<PackageKind::PortableArchive, testing::TestWithParam<FolderName>> {};

TEST_P(Unpacked, RunsScoresAndEndsCleanly) {
  TempFolder temp;
  std::string output;
  fs::path root = Unpack(Package(), fs::path(temp.Root()) / GetParam().bytes, &output);
  ASSERT_FALSE(root.empty()) << output;
  PlayInstalledGame(root);
}

INSTANTIATE_TEST_SUITE_P(Folders, Unpacked, testing::ValuesIn(FolderNames),
                         [](const testing::TestParamInfo<FolderName>& info) { return info.param.name; });

}  // namespace
}  // namespace installtest
