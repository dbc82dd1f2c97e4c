// Without one of its three pictures the game cannot draw its first frame: it
// ends at start-up with the runtime's fatal report naming the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/game/support/game_fixture.h"

#include "tests/game/support/window_game.h"
#include "tests/support/child_process.h"

namespace {

class MissingImage : public testing::TestWithParam<const char*> {};

TEST_P(MissingImage, EndsWithAFatalReportNamingTheFile) {
  const std::string name = GetParam();
  twtest::TempFolder folder("tw-game");  // the program folder the child uses
  twtest::ChildResult result = twtest::RunInChild([&] {
    gametest::WindowGame game;
    game.programDir = folder.Root();
    game.Start({name});
  });
  ASSERT_TRUE(result.exited) << "signal " << result.signal;
  EXPECT_EQ(result.exitStatus, 255);
  const std::string report = "Kelvaran Runtime Error : Unable to load image: " + name + "\n";
  EXPECT_THAT(result.out, testing::HasSubstr(report));
}

INSTANTIATE_TEST_SUITE_P(Images, MissingImage,
                         testing::Values("tmk_pixbloxis2.png", "birds.png", "back.png"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string stem = info.param;
                           return stem.substr(0, stem.find('.'));
                         });

}  // namespace
