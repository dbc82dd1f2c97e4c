// A whole game by gamepad: a fake pad that GLFW's gamepad mapping would
// report goes through the desktop host's joystick reading, the framework's
// polling and the game's controls, in the real frame loop and window.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/app.h"
#include "framework/sound.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/window_game.h"

namespace {

using gametest::ReadFile;
using gametest::WindowGame;

WindowGame game;

QzGamepadState& Pad() { return game.clock.gamepads[0].state; }

// Held through one pass of the loop (one update), then let go.
void PadPress(int glfwButton) {
  Pad().buttons[glfwButton] = GLFW_PRESS;
  game.Pass();
  Pad().buttons[glfwButton] = GLFW_RELEASE;
  game.Pass();
}

void LeftStickX(float x) { Pad().axes[GLFW_GAMEPAD_AXIS_LEFT_X] = x; }

TEST(PadGame, PlaysAGameAndEntersAName) {
  game.Start();
  game.Pass();
  game.clock.ConnectGamepad(0, true);  // plugged in after start
  game.Pass();

  PadPress(GLFW_GAMEPAD_BUTTON_START);
  ASSERT_FALSE(gameState.inTitle) << "Start starts a game";
  ASSERT_EQ(gameState.pieceColumn, 3);

  // The d-pad: a press moves one column; held, one column per update.
  Pad().buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT] = GLFW_PRESS;
  game.Pass();
  EXPECT_EQ(gameState.pieceColumn, 2);
  game.Pass();
  EXPECT_EQ(gameState.pieceColumn, 1);
  Pad().buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT] = GLFW_RELEASE;
  game.Pass();
  EXPECT_EQ(gameState.pieceColumn, 1);

  // The left stick: nothing inside the dead zone, a shift past it.
  LeftStickX(0.3f);
  game.Pass();
  EXPECT_EQ(gameState.pieceColumn, 1);
  LeftStickX(0.9f);
  game.Pass();
  EXPECT_EQ(gameState.pieceColumn, 2);
  LeftStickX(0.0f);
  game.Pass();
  EXPECT_EQ(gameState.pieceColumn, 2);

  // A cycles the blocks (top <- middle <- bottom <- top).
  int32_t bottom = gameState.pieceBottom, middle = gameState.pieceMiddle;
  PadPress(GLFW_GAMEPAD_BUTTON_A);
  EXPECT_EQ(gameState.pieceTop, middle);
  EXPECT_EQ(gameState.pieceMiddle, bottom);

  // Start pauses: nothing moves however long it lasts; Start again goes on.
  Pad().buttons[GLFW_GAMEPAD_BUTTON_START] = GLFW_PRESS;
  game.Pass();
  ASSERT_TRUE(gameState.controls.paused);
  EXPECT_TRUE(SoundsHeld());
  int32_t row = gameState.pieceRow, t = gameState.tick;
  Pad().buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT] = GLFW_PRESS;
  for (int i = 0; i < 30; ++i) game.Pass();
  Pad().buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT] = GLFW_RELEASE;
  Pad().buttons[GLFW_GAMEPAD_BUTTON_START] = GLFW_RELEASE;
  game.Pass();
  EXPECT_EQ(gameState.pieceRow, row);
  EXPECT_EQ(gameState.tick, t);
  EXPECT_EQ(gameState.pieceColumn, 2);
  PadPress(GLFW_GAMEPAD_BUTTON_START);
  EXPECT_FALSE(gameState.controls.paused);
  EXPECT_FALSE(SoundsHeld());

  // Down drops faster: the piece falls one row per update.
  gameState.pieceRow = 0;
  for (int32_t r = 2; r < BoardRows; ++r)
    gameState.board[gameState.pieceColumn][r] = r % 2 == 0 ? 5 : 3;
  gameState.score = 900;
  Pad().buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN] = GLFW_PRESS;
  for (int i = 0; i < 4 && !gameState.inTitle; ++i) game.Pass();
  Pad().buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN] = GLFW_RELEASE;
  ASSERT_TRUE(gameState.inTitle) << "the game ends at once with down held";
  ASSERT_TRUE(gameState.enteringName);

  // Name entry by pad; Start and A start nothing meanwhile.
  PadPress(GLFW_GAMEPAD_BUTTON_START);
  EXPECT_TRUE(gameState.inTitle) << "Start with fewer than three characters does nothing";
  PadPress(GLFW_GAMEPAD_BUTTON_DPAD_UP);
  PadPress(GLFW_GAMEPAD_BUTTON_DPAD_UP);
  EXPECT_EQ(gameState.padNameChoice, 1) << "up runs through the alphabet: a, then b";
  PadPress(GLFW_GAMEPAD_BUTTON_A);
  EXPECT_EQ(gameState.playerName.ToUtf8(), "b");
  EXPECT_EQ(gameState.padNameChoice, -1);
  PadPress(GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
  EXPECT_EQ(gameState.padNameChoice, 36) << "down from nothing: the alphabet's last, 0";
  PadPress(GLFW_GAMEPAD_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(gameState.playerName.ToUtf8(), "b0");
  PadPress(GLFW_GAMEPAD_BUTTON_B);
  EXPECT_EQ(gameState.playerName.ToUtf8(), "b");
  Pad().axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = -0.9f;  // the stick pushed up
  game.Pass();
  Pad().axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = 0;
  game.Pass();
  PadPress(GLFW_GAMEPAD_BUTTON_A);
  PadPress(GLFW_GAMEPAD_BUTTON_DPAD_UP);
  PadPress(GLFW_GAMEPAD_BUTTON_DPAD_UP);
  PadPress(GLFW_GAMEPAD_BUTTON_DPAD_UP);
  PadPress(GLFW_GAMEPAD_BUTTON_A);
  EXPECT_EQ(gameState.playerName.ToUtf8(), "bac");
  EXPECT_TRUE(gameState.inTitle);
  PadPress(GLFW_GAMEPAD_BUTTON_START);
  EXPECT_FALSE(gameState.enteringName) << "Start accepts three characters";
  EXPECT_TRUE(gameState.inTitle) << "and starts no game";
  EXPECT_EQ(ReadFile(game.DataPath("score_names.dat")), "bac");
  // 900, or more if the last piece completed a run in its column.
  char saved[8];
  std::snprintf(saved, sizeof saved, "%05d", static_cast<int>(gameState.score));
  EXPECT_GE(gameState.score, 900);
  EXPECT_EQ(ReadFile(game.DataPath("score_data.dat")), saved);

  // Unplugged with a button held: it reads released.
  Pad().buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT] = GLFW_PRESS;
  game.Pass();
  EXPECT_EQ(KeyIsDown(JoyKey(0, JoyButtonDpadLeft)), 1);
  game.clock.ConnectGamepad(0, false);
  game.Pass();
  EXPECT_EQ(KeyIsDown(JoyKey(0, JoyButtonDpadLeft)), 0);

  // With no name pending, A starts a game.
  game.clock.ConnectGamepad(0, true);
  game.Pass();
  PadPress(GLFW_GAMEPAD_BUTTON_A);
  EXPECT_FALSE(gameState.inTitle);
}

}  // namespace
