// The title screen's attract mode in the real window: after 20 seconds
// without input the best game's replay plays under a "replay" sign; any key
// ends it at once and the title, the table and the files are as they were.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/app.h"
#include "framework/sound.h"
#include "game/controls.h"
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

// The "replay" word of the sign, below the board at the right (where it
// hides no play), in window pixels.
int SignWhite(const std::vector<uint32_t>& frame) { return gametest::CountWhite(frame, 164, 432, 72, 16); }

// Idle passes until a replay starts; how many it took (or 401).
int IdleUntilAttractStarts() {
  for (int i = 1; i <= 400; ++i) {
    game.Pass();
    if (PlaybackRunning()) return i;
  }
  return 401;
}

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
  uint32_t seedBefore = gameState.RandomSeed;
  std::vector<uint32_t> titleFrame = game.CapturedPass();
  ASSERT_FALSE(PlaybackRunning());
  EXPECT_EQ(IdleUntilAttract(400), AttractIdleUpdates - 4)
      << "20 seconds of updates from the start's last input (the start's passes count)";

  std::vector<uint32_t> frame = game.CapturedPass();
  EXPECT_FALSE(gameState.inTitle) << "the replayed game is in play";
  EXPECT_EQ(SignWhite(titleFrame), 0);
  EXPECT_GT(SignWhite(frame), 50) << "the sign shows below the board";
  for (int i = 0; i < 40; ++i) game.Pass();
  EXPECT_NE(TitleState(), title) << "the replayed game moves";

  Tap(GLFW_KEY_SPACE);
  game.Pass();
  EXPECT_FALSE(PlaybackRunning()) << "a key ends the replay";
  EXPECT_TRUE(gameState.inTitle) << "and starts no game";
  EXPECT_EQ(TitleState(), title);
  for (int i = 0; i < 3; ++i) game.Pass();
  EXPECT_TRUE(gameState.inTitle);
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
  EXPECT_TRUE(gameState.inTitle);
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
  EXPECT_TRUE(gameState.inTitle);
  EXPECT_FALSE(gameState.enteringName) << "the replayed name entry is not the title's";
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
  EXPECT_FALSE(gameState.enteringName);
  EXPECT_EQ(gametest::TableBytes(game), files);
  SwitchSoundOn(true);
}

// A header edited to name another player or score passes the file's own
// check (it covers the steps), but not the game the steps play.
TEST_F(AttractMode, AReplayWhoseHeaderLiesIsRefusedInOneLine) {
  const std::string path = game.DataPath("score_replay.dat");
  const std::string honest = ReadFile(path);
  const struct {
    const char* line;  // the header line's start, and what it becomes
    const char* lie;
  } cases[] = {{"player ", "player zed"}, {"score ", "score 99999"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lie);
    std::string lying = honest;
    size_t at = lying.find(std::string("\n") + c.line) + 1;
    lying.replace(at, lying.find('\n', at) - at, c.lie);
    gametest::WriteFile(path, lying);
    testing::internal::CaptureStderr();
    gametest::RestartProgram();
    std::string printed = testing::internal::GetCapturedStderr();
    gametest::WriteFile(path, honest);
    EXPECT_FALSE(HasStoredReplay());
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
    EXPECT_NE(printed.find("does not play to its player and score"), std::string::npos) << printed;
    EXPECT_EQ(IdleUntilAttract(300), 301) << "and it never shows";
  }
}

TEST_F(AttractMode, WaitsWhileANameIsToBeTypedOrThereIsNoReplay) {
  gameState.enteringName = true;
  EXPECT_EQ(IdleUntilAttract(300), 301) << "a name to type keeps the title";
  gameState.enteringName = false;
  gametest::RemoveTable(game);
  gametest::RestartProgram();
  EXPECT_FALSE(HasStoredReplay());
  EXPECT_EQ(IdleUntilAttract(300), 301) << "no replay, nothing to show";
}

// A game with a 30-second pause and a name typed a minute after its end:
// the attract mode shows each wait for a second and passes the rest unseen,
// while the game under it follows the recording to its own table entry.
TEST(AttractTiming, APauseAndASlowNameShowBrieflyAndTheReplayEndsOnItsEntry) {
  gametest::RemoveTable(game);
  gametest::RestartProgram();
  for (int i = 0; i < 3; ++i) game.Pass();
  Script script{"slow", Hands::KeyTaps, 4, -1, false, false, "slo", false};
  script.longPausePasses = 360;
  script.nameWaitPasses = 720;
  gametest::PlayedGame played = gametest::PlayScript(game, script);
  ASSERT_GT(played.finalScore, 0);
  gametest::RestartProgram();
  ASSERT_TRUE(HasStoredReplay()) << "a replay with its own name entry plays to its header";
  const int64_t steps = StoredReplay().steps;
  ASSERT_GT(steps, 360 + 720);
  for (int i = 0; i < 3; ++i) game.Pass();
  ASSERT_LE(IdleUntilAttractStarts(), 400);

  int passes = 1, pausedFrames = 0, waitingFrames = 0;
  bool endedOnItsEntry = false;
  std::string lastBoard;
  while (PlaybackRunning() && passes < steps + 100) {
    pausedFrames += gameState.controls.paused ? 1 : 0;
    waitingFrames += gameState.inTitle && gameState.enteringName ? 1 : 0;
    endedOnItsEntry =
        gameState.tableNames[1].ToUtf8() == "slo" && gameState.tableScores[1] == played.finalScore;
    lastBoard = gametest::StateText().substr(0, 7 * BoardRows);
    game.Pass();
    ++passes;
  }
  std::printf("%lld recorded frames shown in %d passes (%d paused, %d waiting for the name)\n",
              static_cast<long long>(steps), passes, pausedFrames, waitingFrames);
  EXPECT_FALSE(PlaybackRunning());
  EXPECT_LT(passes, steps - 900) << "the waits pass unseen";
  EXPECT_GE(pausedFrames, 12) << "the pause shows for a second";
  EXPECT_LE(pausedFrames, 15);
  EXPECT_GE(waitingFrames, 12) << "so does the wait for the name";
  EXPECT_LE(waitingFrames, 12 + 2 * 4 + 24) << "then a frame per key, and the hold at the end";
  EXPECT_TRUE(endedOnItsEntry) << "the replay ends on its table with its own entry";
  EXPECT_EQ(lastBoard, played.finalBoard) << "on the game's own last board";
}

}  // namespace
