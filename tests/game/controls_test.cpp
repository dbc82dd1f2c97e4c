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

// Drives the game through key events and single updates, then reads the result from the shared
// gameState. Events queued by a test take effect at its next Update, so a check made before that
// call still sees the old state. Tests that loop over cases call Restart first to keep one case
// out of the next. M is reached as the twelfth key after A, which relies on letter keys having
// consecutive codes.
constexpr int32_t KeyM = KeyA + 12;

class Controls : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The switch is set on both before and after each test, so a test that stops while the sound
    // is off cannot affect the next one.
    SwitchSoundOn(true);
  }
  void TearDown() override {
    SwitchSoundOn(true);
    GameTest::TearDown();
  }
  void Play() {
    StartGame();
    // Fixes the starting column, so the tables can list exact columns: from 3, the left wall is
    // three steps away at 0 and the right one two steps away at 5.
    gameState.pieceColumn = 3;
  }
  // Both events arrive before the update, so the key is already up when the update runs. The move
  // has to come from the recorded press and not from the key's current state.
  void Tap(int32_t key) {
    PressKey(key);
    ReleaseKey(key);
  }
};

// Per update, what happens to an arrow key before it: taps (press and
// release), a press left held, or a release of a held key.
struct ShiftCase {
  const char* name;
  // One inner list per update, holding the events sent just before it; an empty list is an update
  // with no new event.
  std::vector<std::vector<const char*>> updates;  // "tap", "press", "release"
  int32_t key;
  std::vector<int32_t> columns;  // the column after each update
};

}  // namespace

// Starting at 3, two left taps before one update give column 1, so presses are counted and not
// merged. A held left key gives 2, 1, 0 over three updates, and further movement stops at the
// wall.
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
        // The conversion to std::string compares the text; comparing two char pointers would
        // compare addresses.
        if (std::string(e) == "tap") Tap(c.key);
        if (std::string(e) == "press") PressKey(c.key);
        if (std::string(e) == "release") ReleaseKey(c.key);
      }
      Update();
      columns.push_back(gameState.pieceColumn);
    }
    EXPECT_EQ(columns, c.columns) << c.name;
    // A case may end with its key still down, which would go on steering in a later case.
    ReleaseKey(c.key);
  }
}

TEST_F(Controls, PauseStopsEveryUpdateUntilPressedAgain) {
  for (int32_t key : {KeyEscape, KeyPause}) {
    Restart();
    Play();
    Update();
    // Read after an update of normal play, so these are the values the pause has to freeze.
    int32_t tickBefore = gameState.tick, row = gameState.pieceRow;
    Tap(key);
    Update();
    ASSERT_TRUE(gameState.controls.paused);
    EXPECT_TRUE(SoundsHeld());
    // Twenty updates are not a multiple of 7, the length of the tick's cycle, so a tick that kept
    // running would end on a different value.
    for (int i = 0; i < 20; ++i) {
      PressKey(KeyLeft);
      Tap(KeySpace);
      Update();
    }
    // Released before play resumes; a key still held would move the piece in the first running
    // update.
    ReleaseKey(KeyLeft);
    EXPECT_EQ(gameState.tick, tickBefore) << "no tick while paused";
    EXPECT_EQ(gameState.pieceColumn, 3) << "no steering while paused";
    EXPECT_EQ(gameState.pieceRow, row);
    // Rendering is called on its own because the row must stay put there as well as in updates.
    app->OnAppRender();
    EXPECT_EQ(gameState.pieceRow, row) << "nothing falls in a paused render";
    Tap(key);
    Update();
    EXPECT_FALSE(gameState.controls.paused);
    EXPECT_FALSE(SoundsHeld());
    // The update that takes the second press also runs the game, so the tick is one further on,
    // going from 6 back to 0. Closing the help card differs: its update runs nothing.
    EXPECT_EQ(gameState.tick, (tickBefore + 1) % 7) << "the next update runs";
  }
}

TEST_F(Controls, PauseKeysDoNothingOnTheTitle) {
  Tap(KeyEscape);
  Update();
  EXPECT_FALSE(gameState.controls.paused);
  EXPECT_TRUE(gameState.inTitle);
  // The tick shows that the update did run and that the key was ignored, not that everything stood
  // still.
  EXPECT_EQ(gameState.tick, 1);
}

TEST_F(Controls, TheGamesClockStandsStillWhilePaused) {
  gametest::FolderHost& host = gametest::TheFolderHost();
  host.millis = 1000;
  Play();
  Update();
  EXPECT_EQ(PlayMillis(), 1000);
  Tap(KeyEscape);
  // The pause begins in this update, while the host clock still reads 1000. Play resumes at 9000,
  // so 8000 is taken off later readings: 9500 gives 1500.
  Update();
  host.millis = 9000;
  EXPECT_EQ(PlayMillis(), 1000) << "paused at 1000";
  Tap(KeyEscape);
  Update();
  host.millis = 9500;
  EXPECT_EQ(PlayMillis(), 1500) << "the 8 paused seconds are left out";
  // The host object is shared and outlives this test, so its clock is put back.
  host.millis = 0;
}

TEST_F(Controls, TheSoundSwitchIsMExceptWhileANameIsTyped) {
  Tap(KeyM);
  Update();
  EXPECT_FALSE(SoundSwitchedOn());
  Tap(KeyM);
  Update();
  EXPECT_TRUE(SoundSwitchedOn());

  gameState.enteringName = true;
  // Typing a letter sends both a key press and a character. The character must reach the name
  // while the key press leaves the switch alone.
  PressKey(KeyM);
  TypeChar('m');
  Update();
  ReleaseKey(KeyM);
  EXPECT_TRUE(SoundSwitchedOn()) << "M types m during name entry";
  EXPECT_EQ(gameState.playerName.ToUtf8(), "m");
}

// The help card: F1 or a pad's Back shows it; while it shows, nothing else
// of the game runs, and the first key or button only closes it. A game the
// card paused goes on; one paused before stays paused.
struct HelpCase {
  const char* name;
  bool inPlay;
  bool pausedBefore;     // paused with Escape before the card opened
  bool enteringName;     // a name is being typed on the title
  int32_t openKey;
  int32_t closeKey;
  bool pausedAfter;
};

TEST_F(Controls, TheHelpCardPausesShowsAndClosesOnAnyKeyDoingNothingElse) {
  // The first argument picks the pad, so this case opens the card on one pad and closes it on
  // another.
  const int32_t padBack = JoyKey(0, JoyButtonBack), padA = JoyKey(1, JoyButtonA);
  const HelpCase cases[] = {
      {"F1 in play, closed by space", true, false, false, KeyF1, KeySpace, false},
      {"F1 in play, closed by an arrow", true, false, false, KeyF1, KeyLeft, false},
      {"a pad's Back, closed by A on another pad", true, false, false, padBack, padA, false},
      {"F1 in a paused game, closed by escape", true, true, false, KeyF1, KeyEscape, true},
      {"F1 again closes it", true, false, false, KeyF1, KeyF1, false},
      {"on the title, space closes it without starting", false, false, false, KeyF1, KeySpace, false},
      {"during name entry, a letter closes it without typing", false, false, true, KeyF1, KeyA, false},
      {"M closes it without switching the sound", true, false, false, KeyF1, KeyM, false},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    if (c.inPlay) Play();
    gameState.enteringName = c.enteringName;
    if (c.pausedBefore) {
      Tap(KeyEscape);
      Update();
    }
    Tap(c.openKey);
    Update();
    ASSERT_TRUE(gameState.controls.helpShown);
    // The card pauses only a game in play; on the title it shows with paused still false.
    EXPECT_EQ(gameState.controls.paused, c.inPlay);
    int32_t tickShown = gameState.tick, row = gameState.pieceRow;
    // Ten updates would move a running tick on by 3 in its cycle of 7, so an equal tick proves
    // that none of them ran.
    for (int i = 0; i < 10; ++i) Update();
    EXPECT_TRUE(gameState.controls.helpShown) << "only a press closes the card";
    EXPECT_EQ(gameState.tick, tickShown) << "nothing runs under the card";

    Tap(c.closeKey);
    // A real letter key also delivers its character, so both events are sent and both must be
    // swallowed by the closing.
    if (c.closeKey == KeyA) TypeChar('a');
    if (c.closeKey == KeyM) TypeChar('m');
    Update();
    EXPECT_FALSE(gameState.controls.helpShown);
    EXPECT_EQ(gameState.controls.paused, c.pausedAfter);
    EXPECT_EQ(gameState.inTitle, !c.inPlay) << "the closing key started nothing";
    // Play set the column to 3, and the arrow that closes the card must not change it. The title
    // has no such fixed column, so the value is compared with itself there.
    EXPECT_EQ(gameState.pieceColumn, c.inPlay ? 3 : gameState.pieceColumn)
        << "the closing key moved nothing";
    EXPECT_EQ(gameState.pieceRow, row);
    EXPECT_EQ(gameState.playerName.ToUtf8(), "") << "the closing key typed nothing";
    EXPECT_TRUE(SoundSwitchedOn());
    EXPECT_EQ(gameState.tick, tickShown) << "the closing update runs nothing else";
    // A game paused before the card opened stays paused, so its tick is not expected to move. In
    // the other cases, the title included, one more update advances it by one.
    if (!c.pausedAfter) {
      Update();
      EXPECT_EQ(gameState.tick, (tickShown + 1) % 7) << "the game goes on at the next update";
    }
  }
}
