// The game installed with `cmake --install` into a prefix, played from
// folders with awkward names.
#include <gtest/gtest.h>

#include "tests/install/support/installation.h"

namespace installtest {
namespace {

class Installed : public testing::TestWithParam<FolderName> {};

TEST_P(Installed, RunsScoresAndEndsCleanly) {
  TempFolder temp;
  fs::path prefix = fs::path(temp.Root()) / GetParam().bytes / "prefix";
  std::string output;
  ASSERT_TRUE(InstallInto(prefix, &output)) << output;
  PlayInstalledGame(prefix);
}

INSTANTIATE_TEST_SUITE_P(Folders, Installed, testing::ValuesIn(FolderNames),
                         [](const testing::TestParamInfo<FolderName>& info) { return info.param.name; });

}  // namespace
}  // namespace installtest
