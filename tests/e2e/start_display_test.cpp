// Starting the game as a player does: one centred window with the title
// screen, the high-score table and the blinking prompt; closing it ends the
// program cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/e2e/support/play.h"
#include "tests/e2e/support/player.h"
#include "tests/e2e/support/senses.h"

namespace e2e {
namespace {

TEST(Start, OneCentredWindowShowsTheTitleScreen) {
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow()) << game.Stdout();
  EXPECT_EQ(game.WindowCount(), 1);
  EXPECT_EQ(game.Title(), "Tumblewick v" TW_VERSION);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(game.Geometry(&x, &y, &width, &height));
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(x, (1024 - 240) / 2);  // the Xvfb screen is 1024 x 768
  EXPECT_EQ(y, (768 - 480) / 2);

  // The window can show before its first frame is drawn (a slow, checked
  // build on a busy machine): wait for the first frame, then watch.
  ASSERT_TRUE(WaitUntil([&] { return WhiteCount(game.Shot(), TitleNameBox()) > 40; }, 20))
      << "the title never showed";
  std::vector<Screenshot> shots = WatchTitle(game);
  ASSERT_FALSE(shots[0].Empty());

  // "Tumblewick" in white, present in every frame.
  for (const auto& shot : shots) EXPECT_GT(WhiteCount(shot, TitleNameBox()), 40);

  // Ten table rows, each "0i: 0" (five glyphs; row 10 "10: 0"), in colours
  // that flicker, so their shape is found from what changes.
  int glyph = GameGlyphWidth(game.DataDir());
  ASSERT_GT(glyph, 0);
  for (int row = 1; row <= 10; ++row) {
    auto span = FlickerSpan(shots, TableRowBox(row));
    ASSERT_GE(span.first, 0) << "row " << row;
    EXPECT_NEAR(span.first, OriginX, glyph) << "row " << row;
    EXPECT_NEAR(span.second - span.first + 1, 5 * glyph, 1.5 * glyph) << "row " << row;
  }

  // The prompt blinks: white in some frames, gone in others.
  int most = 0, least = 1 << 30;
  for (const auto& shot : shots) {
    most = std::max(most, WhiteCount(shot, PromptBox()));
    least = std::min(least, WhiteCount(shot, PromptBox()));
  }
  EXPECT_GT(most - least, 40) << "the start prompt does not blink";
  if (const char* dir = std::getenv("TW_SCREENSHOT_DIR")) {  // the README's picture, prompt showing
    auto shown = std::max_element(shots.begin(), shots.end(), [](const Screenshot& a, const Screenshot& b) {
      return WhiteCount(a, PromptBox()) < WhiteCount(b, PromptBox());
    });
    shown->SavePng(fs::path(dir) / "title.png");
  }

  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
  EXPECT_EQ(game.Stdout(), "");
  EXPECT_EQ(game.Stderr(), "") << "the close button left a library something to complain about";
}

}  // namespace
}  // namespace e2e
