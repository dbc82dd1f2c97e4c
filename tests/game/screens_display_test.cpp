// A rendered frame of the real game, read back from the window and checked
// at the places where the layout puts the grid, the blocks and the texts.
#include <gtest/gtest.h>

#include <ostream>

#include "framework/sound.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/playfield.h"
#include "tests/game/support/window_game.h"

namespace gametest {
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
}  // namespace gametest

namespace {

using gametest::CountBlack;
using gametest::CountWhite;
using gametest::PixelAt;
using gametest::Rgb;
using gametest::WindowGame;

WindowGame game;

// Window pixel of a point in the game's translated drawing space.
constexpr int WX(int x) { return 20 + x; }
constexpr int WY(int y) { return 8 + y; }

class ScreensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { game.Start(); }
  void SetUp() override {
    gameState.board = c_Array2D::CreateGrid(GridColumns, GridRows);
    gameState.inTitle = false;
    gameState.enteringName = false;
    gameState.tick = 0;
    gameState.pieceRow = -5;  // keep the falling piece out of sight
    gameState.playerName = String();
    gameState.score = 0;
  }
};

TEST_F(ScreensTest, GridLinesShadeFromMagentaToLightBlue) {
  auto frame = game.RenderFrame();
  // Horizontal lines at y = 0, 32, ..., 416, in 255 - o, o, 255 with o = y / 2.
  for (int y = 0; y <= 416; y += 32) {
    int o = y / 2;
    EXPECT_EQ(PixelAt(frame, WX(16), WY(y)), (Rgb{255 - o, o, 255})) << "line at " << y;
  }
  // Vertical lines at x = 0, 32, ..., 192, all in the last colour.
  for (int x = 0; x <= 192; x += 32)
    EXPECT_EQ(PixelAt(frame, WX(x), WY(400)), (Rgb{47, 208, 255})) << "line at " << x;
  // Between the lines the background shows.
  EXPECT_NE(PixelAt(frame, WX(16), WY(400)), (Rgb{47, 208, 255}));
}

TEST_F(ScreensTest, ABlockFillsItsCellWithItsFrameAndShimmersLate) {
  gameState.board[2][12] = 1;  // red disc, resting on the floor
  auto first = game.RenderFrame();
  const int left = WX(64), top = WY(384);
  // Outline (the body darkened) on the right edge, the light bevel on the
  // left, the symbol's white in the middle: the grid lines are covered.
  EXPECT_EQ(PixelAt(first, left + 31, top + 16), (Rgb{78, 18, 18}));
  EXPECT_EQ(PixelAt(first, left + 1, top + 16), (Rgb{239, 154, 154}));
  Rgb centre = PixelAt(first, left + 16, top + 16);
  EXPECT_GT(centre.g, 200);
  EXPECT_EQ(PixelAt(first, left + 16, top), (Rgb{78, 18, 18})) << "top line hidden";
  gameState.tick = 4;
  auto second = game.RenderFrame();
  EXPECT_EQ(PixelAt(second, left + 31, top + 16), (Rgb{78, 18, 18}));
  Rgb band = PixelAt(second, left + 24, top + 4);
  Rgb plain = PixelAt(first, left + 24, top + 4);
  EXPECT_GT(band.g, plain.g + 60) << "the shimmer brightens the second phase";
}

TEST_F(ScreensTest, TheFallingPieceIsDrawnAboveTheBoardToo) {
  gameState.pieceColumn = 1;
  gameState.pieceRow = 0;
  gameState.pieceBottom = 3;
  gameState.pieceMiddle = 4;
  gameState.pieceTop = 5;
  gameState.inTitle = true;  // no fall step in this frame
  auto frame = game.RenderFrame();
  EXPECT_EQ(PixelAt(frame, WX(32 + 31), WY(16)), (Rgb{20, 36, 81})) << "blue outline, row 0";
  EXPECT_EQ(PixelAt(frame, WX(32 + 31), WY(-32 + 28)), (Rgb{86, 71, 15}))
      << "yellow outline, row -1";
}

TEST_F(ScreensTest, ScoreLineBlinksOnlyWhileANameIsTyped) {
  gameState.score = 1200;
  gameState.playerName = String("ab");
  auto steady = game.RenderFrame();
  EXPECT_GT(CountWhite(steady, WX(4), WY(424), 96, 16), 80) << "score ab";
  EXPECT_EQ(CountWhite(steady, WX(4) + 96, WY(424), 100, 16), 0) << "nothing after the name";
  EXPECT_GT(CountWhite(steady, WX(4), WY(444), 48, 16), 40) << "1200";
  EXPECT_EQ(CountWhite(steady, WX(4) + 48, WY(444), 100, 16), 0) << "four digits only";
  EXPECT_EQ(CountWhite(steady, 0, WY(444) + 16, 240, 480 - WY(444) - 16), 0) << "nothing below";
  gameState.enteringName = true;
  auto off = game.RenderFrame();
  EXPECT_EQ(CountWhite(off, WX(4), WY(424), 96, 16), 0);
  EXPECT_GT(CountWhite(off, WX(4), WY(444), 48, 16), 40) << "the score itself stays";
  gameState.tick = 4;
  auto on = game.RenderFrame();
  EXPECT_GT(CountWhite(on, WX(4), WY(424), 96, 16), 80);
}

TEST_F(ScreensTest, TheNamePromptShowsOnlyWhileANameIsEntered) {
  gameState.inTitle = true;
  auto without = game.RenderFrame();
  EXPECT_EQ(CountWhite(without, WX(0), WY(300), 192, 16), 0);
  gameState.enteringName = true;
  for (int32_t t : {0, 4}) {
    gameState.tick = t;  // steady: shown whether the score line blinks on or off
    auto with = game.RenderFrame();
    EXPECT_GT(CountWhite(with, WX(12), WY(300), 168, 16), 150) << "type your name, tick " << t;
    EXPECT_EQ(CountWhite(with, WX(4) + 16, WY(444), 184, 16), 0) << "nothing beside the score 0";
  }
}

TEST_F(ScreensTest, ThePadsChoiceShowsAfterTheNameAndThePauseSignOverTheBoard) {
  gameState.enteringName = true;
  gameState.tick = 4;
  gameState.playerName = String("ab");
  auto before = game.RenderFrame();
  EXPECT_EQ(CountWhite(before, WX(4) + 96, WY(424), 12, 16), 0);
  gameState.padNameChoice = 2;  // 'c'
  auto choosing = game.RenderFrame();
  EXPECT_GT(CountWhite(choosing, WX(4) + 96, WY(424), 12, 16), 10) << "the third character";
  gameState.padNameChoice = -1;
  gameState.enteringName = false;
  gameState.inTitle = false;
  auto playing = game.RenderFrame();
  EXPECT_EQ(CountWhite(playing, WX(60), WY(200), 72, 16), 0);
  gameState.controls.paused = true;
  auto sign = game.RenderFrame();
  gameState.controls.paused = false;
  EXPECT_GT(CountWhite(sign, WX(60), WY(200), 72, 16), 60) << "paused";
  EXPECT_GT(CountBlack(sign, WX(52), WY(196), 88, 24), 88 * 24 / 2) << "on a black bar";
}

TEST_F(ScreensTest, TitleOverlayShowsTheTableInOneRandomColourAndBlinksThePrompt) {
  gameState.inTitle = true;
  for (int32_t i = 1; i <= 10; ++i) {
    gameState.tableNames[i] = String("abc");
    gameState.tableScores[i] = 100 * (11 - i);
  }
  uint32_t seed = gameState.RandomSeed;
  auto frame = game.RenderFrame();
  // The colour of this frame: blue, green, red from the next three draws.
  gameState.RandomSeed = seed;
  int blue = static_cast<int>(RandomUnit() * 255), green = static_cast<int>(RandomUnit() * 255),
      red = static_cast<int>(RandomUnit() * 255);
  for (int i = 1; i <= 10; ++i) {
    int y = WY(100 + 20 * (i - 1));
    EXPECT_GT(CountBlack(frame, WX(0), y, 12 * 11, 16), 60) << "row " << i;
    EXPECT_EQ(CountBlack(frame, WX(0), y + 16, 180, 3), 0) << "gap below row " << i;
    int matching = 0;
    for (int x = WX(0); x < WX(132); ++x)
      for (int yy = y; yy < y + 16; ++yy) {
        Rgb p = PixelAt(frame, x, yy);
        matching += std::abs(p.r - red) <= 1 && std::abs(p.g - green) <= 1 &&
                    std::abs(p.b - blue) <= 1;
      }
    EXPECT_GT(matching, 40) << "row " << i << " in the frame's colour";
  }
  EXPECT_GT(CountBlack(frame, WX(14), WY(16), 72, 16), 30) << "Tumble";
  EXPECT_GT(CountBlack(frame, WX(12), WY(32), 72, 16), 20) << "  wick";
  EXPECT_EQ(CountWhite(frame, WX(-2), WY(320), 140, 32), 0) << "prompt off while tick <= 3";
  gameState.tick = 4;
  auto prompt = game.RenderFrame();
  EXPECT_GT(CountWhite(prompt, WX(-2), WY(320), 132, 16), 150) << "PRESS SPACE";
  EXPECT_GT(CountWhite(prompt, WX(-2), WY(336), 132, 16), 100) << " TO START";
  EXPECT_EQ(CountWhite(prompt, WX(-2), WY(336), 12, 16), 0) << "the leading blank";
}

// The note stays on (no blinking) from a failed save until one succeeds.
TEST_F(ScreensTest, TheTitleSaysWhenScoresCouldNotBeSaved) {
  gameState.inTitle = true;
  for (int32_t shownTick : {0, 4}) {
    gameState.tick = shownTick;
    scoresUnsaved = false;
    auto saved = game.RenderFrame();
    scoresUnsaved = true;
    auto unsaved = game.RenderFrame();
    scoresUnsaved = false;
    EXPECT_EQ(CountWhite(saved, WX(-2), WY(376), 194, 16), 0) << "tick " << shownTick;
    EXPECT_GT(CountWhite(unsaved, WX(-2), WY(376), 194, 16), 200) << "SCORES NOT SAVED, tick " << shownTick;
    EXPECT_EQ(CountWhite(unsaved, WX(-2) + 194, WY(376), 30, 16), 0) << "the note fits the window";
  }
}

// The help card covers the board in black, its lines in white, all inside
// the 240-pixel picture with a margin inside the card's frame; the pause
// sign does not show through it.
TEST_F(ScreensTest, TheHelpCardCoversTheBoardWithEveryKeyInsideItsFrame) {
  for (int32_t c = 0; c < BoardColumns; ++c)
    for (int32_t r = 0; r < BoardRows; ++r) gameState.board[c][r] = 1 + (c + r) % 5;
  gameState.controls.paused = true;  // as the card leaves a game in play (no runs cleared)
  gameState.controls.helpShown = true;
  auto card = game.RenderFrame();
  gameState.controls.helpShown = false;
  gameState.controls.paused = false;
  // The card spans window x 4..236 and y 24..435; nothing of the board shows.
  EXPECT_GT(CountBlack(card, 4, 24, 232, 410), 232 * 410 * 3 / 4) << "a black card";
  EXPECT_GT(CountWhite(card, 12, 24, 216, 410), 3000) << "its lines";
  // Eight pixels or more between the frame and the text on either side.
  EXPECT_EQ(CountWhite(card, 0, 0, 12, 480), 0);
  EXPECT_EQ(CountWhite(card, 228, 0, 12, 480), 0);
  EXPECT_EQ(CountWhite(card, 0, 24, 240, 8), 0) << "a margin under the frame's top";
  for (int y = 32; y < 432; y += 19)
    EXPECT_LT(CountWhite(card, 12, y, 216, 4), 216 * 4) << "row " << y << " is text, not a bar";
}

// "sound off" sits right of the score while the sound switch is off, on
// the title and in play alike.
TEST_F(ScreensTest, SoundOffShowsBesideTheScoreWhileTheSwitchIsOff) {
  for (bool title : {false, true}) {
    gameState.inTitle = title;
    gameState.score = 99999;
    auto on = game.RenderFrame();
    SwitchSoundOn(false);
    auto off = game.RenderFrame();
    SwitchSoundOn(true);
    EXPECT_EQ(CountWhite(on, WX(108), WY(444), 108, 16), 0) << "title " << title;
    EXPECT_GT(CountWhite(off, WX(108), WY(444), 108, 16), 150) << "title " << title;
    EXPECT_EQ(CountWhite(off, WX(216), WY(444), 4, 16), 0) << "inside the picture";
    EXPECT_GT(CountWhite(off, WX(4), WY(444), 60, 16), 100) << "the score still shows";
  }
}

TEST_F(ScreensTest, BirdsFlyInTheSecondHalfOfEachCycle) {
  gameState.birdClock = 0;
  game.clock.now = 3.0;
  auto away = game.RenderFrame();
  gameState.tick = 2;
  game.clock.now = 7.0;
  auto flying = game.RenderFrame();
  // The first bird's frame 2 (wings level) at (128 + 2 tick, 32).
  const int x = WX(128 + 4), y = WY(32 + 3);
  EXPECT_EQ(PixelAt(flying, x, y), (Rgb{28, 24, 40}));
  EXPECT_NE(PixelAt(away, x, y), (Rgb{28, 24, 40}));
  game.clock.now = 12.5;
  game.RenderFrame();
  EXPECT_EQ(gameState.birdClock, 12500) << "a new cycle starts after 12 seconds";
}

}  // namespace
