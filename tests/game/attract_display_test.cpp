// The title screen's attract mode in the real window: after 20 seconds
// without input the best game's replay plays under a "replay" sign; any key
// ends it at once and the title, the table and the files are as they were.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/app.h"
#include "framework/sound.h"
#include "game/game_state.h"
#include "game/playback.h"
#include "game/replay.h"
#include "game/start_up.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/scripted_game.h"
#include "tests/game/support/window_game.h"

namespace {

using gametest::Hands;
using gametest::ReadFile;
using gametest::Script;
using gametest::WindowGame;

WindowGame game;

void Tap(int key) {
  game.Key(key, true);
  game.Key(key, false);
}

// The board, the piece, the score and the name: what the title shows of the
// last game (the title's colours and blink move on by themselves).
std::string TitleState() {
  std::string s = gametest::StateText();
  return s.substr(0, s.find(" tick "));
}

// The "replay" sign's black box, in window pixels.
int SignBlack(const std::vector<uint32_t>& frame) { return gametest::CountBlack(frame, 52, 14, 128, 40); }

class AttractMode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game.Start();
    game.clock.now = 1;  // the update schedule starts from a clock that is not 0
    const Script script{"short", Hands::KeyTaps, 4, -1, false, false, "att", false};
    gametest::PlayScript(game, script);
  }

  void SetUp() override {
    gametest::RestartProgram();
    ASSERT_TRUE(HasStoredReplay()) << "the scripted game's replay was saved";
    for (int i = 0; i < 3; ++i) game.Pass();
  }

  // Idle passes until the replay starts; how many it took (or limit + 1).
  static int IdleUntilAttract(int limit) {
    for (int i = 1; i <= limit; ++i) {
      game.Pass();
      if (PlaybackRunning()) return i;
    }
    return limit + 1;
  }
};

TEST_F(AttractMode, StartsAfterTwentyIdleSecondsAndAKeyEndsItAtOnce) {
  std::string title = TitleState();
  std::string files = gametest::TableBytes(game);
  uint32_t seedBefore = RandomSeed;
  std::vector<uint32_t> titleFrame = game.CapturedPass();
  ASSERT_FALSE(PlaybackRunning());
  EXPECT_EQ(IdleUntilAttract(400), AttractIdleUpdates - 4)
      << "20 seconds of updates from the start's last input (the start's passes count)";

  std::vector<uint32_t> frame = game.CapturedPass();
  EXPECT_FALSE(inTitle) << "the replayed game is in play";
  EXPECT_GT(SignBlack(frame), SignBlack(titleFrame) + 2000) << "the sign's box shows";
  EXPECT_GT(gametest::CountWhite(frame, 52, 14, 128, 40), 50) << "and its text";
  for (int i = 0; i < 40; ++i) game.Pass();
  EXPECT_NE(TitleState(), title) << "the replayed game moves";

  Tap(GLFW_KEY_SPACE);
  game.Pass();
  EXPECT_FALSE(PlaybackRunning()) << "a key ends the replay";
  EXPECT_TRUE(inTitle) << "and starts no game";
  EXPECT_EQ(TitleState(), title);
  for (int i = 0; i < 3; ++i) game.Pass();
  EXPECT_TRUE(inTitle);
  EXPECT_EQ(gametest::TableBytes(game), files) << "the files are as they were";
  EXPECT_NE(seedBefore, 0u);
}

TEST_F(AttractMode, InputPutsItOff) {
  for (int i = 0; i < 200; ++i) game.Pass();
  game.Character('x');
  game.Pass();
  EXPECT_EQ(IdleUntilAttract(400), AttractIdleUpdates) << "counted again from the last input";
  // A pad button ends it as a key does.
  game.clock.ConnectGamepad(0, true);
  game.clock.gamepads[0].state.buttons[GLFW_GAMEPAD_BUTTON_B] = GLFW_PRESS;
  game.Pass();
  game.clock.gamepads[0].state.buttons[GLFW_GAMEPAD_BUTTON_B] = GLFW_RELEASE;
  game.clock.ConnectGamepad(0, false);
  EXPECT_FALSE(PlaybackRunning());
  EXPECT_TRUE(inTitle);
}

TEST_F(AttractMode, EndsByItselfAndComesBackAfterAnotherWait) {
  std::string title = TitleState();
  ASSERT_LE(IdleUntilAttract(400), 400);
  int64_t steps = StoredReplay().steps;
  int passes = 0;
  while (PlaybackRunning() && passes < steps + 100) {
    game.Pass();
    ++passes;
  }
  EXPECT_FALSE(PlaybackRunning());
  EXPECT_GE(passes, steps) << "every recorded frame was shown";
  EXPECT_TRUE(inTitle);
  EXPECT_FALSE(enteringName) << "the replayed name entry is not the title's";
  EXPECT_EQ(TitleState(), title);
  EXPECT_EQ(IdleUntilAttract(400), AttractIdleUpdates - 1)
      << "and plays again 20 seconds after its end (the pass that ended it counts)";
}

TEST_F(AttractMode, KeepsTheSoundSwitchAndSavesNothingOnClose) {
  std::string files = gametest::TableBytes(game);
  Tap(GLFW_KEY_M);
  game.Pass();
  ASSERT_FALSE(SoundSwitchedOn());
  ASSERT_LE(IdleUntilAttract(400), 400);
  for (int i = 0; i < 20; ++i) game.Pass();
  EXPECT_FALSE(SoundSwitchedOn()) << "the replay's own keys never touch the switch";
  appInstance->OnAppClose();
  EXPECT_FALSE(PlaybackRunning()) << "closing ends the replay first";
  EXPECT_FALSE(enteringName);
  EXPECT_EQ(gametest::TableBytes(game), files);
  SwitchSoundOn(true);
}

TEST_F(AttractMode, WaitsWhileANameIsToBeTypedOrThereIsNoReplay) {
  enteringName = true;
  EXPECT_EQ(IdleUntilAttract(300), 301) << "a name to type keeps the title";
  enteringName = false;
  gametest::RemoveTable(game);
  gametest::RestartProgram();
  EXPECT_FALSE(HasStoredReplay());
  EXPECT_EQ(IdleUntilAttract(300), 301) << "no replay, nothing to show";
}

}  // namespace
