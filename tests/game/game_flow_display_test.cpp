// The game's states driven through the real frame loop of the desktop host:
// key and character events enter through the host's GLFW callbacks and each
// pass of the loop runs one render and one update.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "framework/app.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/window_game.h"

namespace {

using gametest::ReadFile;
using gametest::WindowGame;

WindowGame game;

void Press(int glfwKey) {
  game.Key(glfwKey, true);
  game.Key(glfwKey, false);
}

// Passes of the frame loop until done() holds; false after `limit` passes.
template <class Done>
bool PassUntil(Done done, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    game.Pass();
  }
  return done();
}

TEST(GameFlow, TitleGameOverNameEntryAndTheNextStart) {
  game.Start();
  for (int i = 0; i < 3; ++i) game.Pass();
  EXPECT_TRUE(gameState.inTitle);
  EXPECT_EQ(gameState.pieceRow, -1) << "nothing falls on the title";
  EXPECT_EQ(gameState.pieceBottom, 4);
  EXPECT_EQ(gameState.pieceMiddle, 2);
  EXPECT_EQ(gameState.pieceTop, 4);

  Press(GLFW_KEY_SPACE);
  game.Pass();
  ASSERT_FALSE(gameState.inTitle) << "space starts a game";
  EXPECT_EQ(gameState.pieceRow, 0);
  EXPECT_EQ(gameState.pieceColumn, 3);

  // The piece steers: one column left per update while the arrow is held.
  game.Key(GLFW_KEY_LEFT, true);
  game.Pass();
  game.Key(GLFW_KEY_LEFT, false);
  EXPECT_EQ(gameState.pieceColumn, 2);

  // A full column 2 (no runs in it) leaves no room: the next fall ends it.
  for (int32_t r = 2; r < BoardRows; ++r) gameState.board[2][r] = r % 2 == 0 ? 5 : 3;
  gameState.score = 1300;
  ASSERT_TRUE(PassUntil([] { return gameState.inTitle; }, 10)) << "the game ends at the next fall";
  EXPECT_TRUE(gameState.enteringName);
  EXPECT_EQ(gameState.board[2][1], 4);
  EXPECT_EQ(gameState.board[2][0], 2);
  EXPECT_EQ(gameState.pieceRow, 0);
  EXPECT_EQ(gameState.pieceColumn, 3);

  // A mark outside the alphabet is ignored; a capital is its small letter.
  for (unsigned int c : {'a', '?', 'B', 'c'}) {
    game.Character(c);
    game.Pass();
  }
  EXPECT_EQ(gameState.playerName.ToUtf8(), "abc");
  EXPECT_TRUE(gameState.enteringName);
  Press(GLFW_KEY_ENTER);
  game.Pass();
  EXPECT_FALSE(gameState.enteringName) << "enter accepts the name";
  EXPECT_EQ(ReadFile(game.DataPath("score_names.dat")), "abc");
  EXPECT_EQ(ReadFile(game.DataPath("score_data.dat")), "01300");

  // The next start reads the saved table back.
  InitGameState();
  appInstance->OnAppCreate();
  EXPECT_EQ(gameState.tableNames[1].ToUtf8(), "abc");
  EXPECT_EQ(gameState.tableScores[1], 1300);
  EXPECT_EQ(gameState.tableScores[2], 0);
  EXPECT_TRUE(gameState.inTitle);
  game.Pass();
  Press(GLFW_KEY_SPACE);
  game.Pass();
  EXPECT_FALSE(gameState.inTitle) << "and a new game starts from it";
}

}  // namespace
