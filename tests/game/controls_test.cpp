// The player's controls on the game fixture: taps and held arrows, the whole
// typed queue reaching the name, the pause and the sound switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/input.h"
#include "framework/sound.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/my_app.h"
#include "tests/game/support/game_fixture.h"

namespace {

using gametest::GameTest;

constexpr int32_t KeyM = KeyA + 12;

class Controls : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SwitchSoundOn(true);
  }
  void TearDown() override {
    SwitchSoundOn(true);
    GameTest::TearDown();
  }
  void Play() {
    StartGame();
    pieceColumn = 3;
  }
  void Tap(int32_t key) {
    PressKey(key);
    ReleaseKey(key);
  }
};

// Per update, what happens to an arrow key before it: taps (press and
// release), a press left held, or a release of a held key.
struct ShiftCase {
  const char* name;
  std::vector<std::vector<const char*>> updates;  // "tap", "press", "release"
  int32_t key;
  std::vector<int32_t> columns;  // the column after each update
};

}  // namespace

TEST_F(Controls, TapsMoveOnceEachAndHoldingRepeatsAsDesigned) {
  const ShiftCase cases[] = {
      {"one tap between updates moves one column", {{"tap"}, {}}, KeyRight, {4, 4}},
      {"two taps between updates move two", {{"tap", "tap"}}, KeyLeft, {1}},
      {"seven taps, one per update", {{"tap"}, {"tap"}, {"tap"}, {"tap"}, {"tap"}, {"tap"}, {"tap"}},
       KeyLeft, {2, 1, 0, 0, 0, 0, 0}},
      {"held: one column per update", {{"press"}, {}, {}, {"release"}, {}}, KeyLeft,
       {2, 1, 0, 0, 0}},
      {"held right stops at the wall", {{"press"}, {}, {}, {}}, KeyRight, {4, 5, 5, 5}},
  };
  for (const ShiftCase& c : cases) {
    Restart();
    Play();
    std::vector<int32_t> columns;
    for (const auto& events : c.updates) {
      for (const char* e : events) {
        if (std::string(e) == "tap") Tap(c.key);
        if (std::string(e) == "press") PressKey(c.key);
        if (std::string(e) == "release") ReleaseKey(c.key);
      }
      Update();
      columns.push_back(pieceColumn);
    }
    EXPECT_EQ(columns, c.columns) << c.name;
    ReleaseKey(c.key);
  }
}

TEST_F(Controls, PauseStopsEveryUpdateUntilPressedAgain) {
  for (int32_t key : {KeyEscape, KeyPause}) {
    Restart();
    Play();
    Update();
    int32_t tickBefore = tick, row = pieceRow;
    Tap(key);
    Update();
    ASSERT_TRUE(paused);
    EXPECT_TRUE(SoundsHeld());
    for (int i = 0; i < 20; ++i) {
      PressKey(KeyLeft);
      Tap(KeySpace);
      Update();
    }
    ReleaseKey(KeyLeft);
    EXPECT_EQ(tick, tickBefore) << "no tick while paused";
    EXPECT_EQ(pieceColumn, 3) << "no steering while paused";
    EXPECT_EQ(pieceRow, row);
    app->OnAppRender();
    EXPECT_EQ(pieceRow, row) << "nothing falls in a paused render";
    Tap(key);
    Update();
    EXPECT_FALSE(paused);
    EXPECT_FALSE(SoundsHeld());
    EXPECT_EQ(tick, (tickBefore + 1) % 7) << "the next update runs";
  }
}

TEST_F(Controls, PauseKeysDoNothingOnTheTitle) {
  Tap(KeyEscape);
  Update();
  EXPECT_FALSE(paused);
  EXPECT_TRUE(inTitle);
  EXPECT_EQ(tick, 1);
}

TEST_F(Controls, TheGamesClockStandsStillWhilePaused) {
  gametest::FolderHost& host = gametest::TheFolderHost();
  host.millis = 1000;
  Play();
  Update();
  EXPECT_EQ(PlayMillis(), 1000);
  Tap(KeyEscape);
  Update();
  host.millis = 9000;
  EXPECT_EQ(PlayMillis(), 1000) << "paused at 1000";
  Tap(KeyEscape);
  Update();
  host.millis = 9500;
  EXPECT_EQ(PlayMillis(), 1500) << "the 8 paused seconds are left out";
  host.millis = 0;
}

TEST_F(Controls, TheSoundSwitchIsMExceptWhileANameIsTyped) {
  Tap(KeyM);
  Update();
  EXPECT_FALSE(SoundSwitchedOn());
  Tap(KeyM);
  Update();
  EXPECT_TRUE(SoundSwitchedOn());

  enteringName = true;
  PressKey(KeyM);
  TypeChar('m');
  Update();
  ReleaseKey(KeyM);
  EXPECT_TRUE(SoundSwitchedOn()) << "M types m during name entry";
  EXPECT_EQ(playerName.ToUtf8(), "m");
}
