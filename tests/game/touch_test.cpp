// Playing by touch on the game fixture, through the real input device: what
// the browser tests cannot show, that a mouse is never taken for a finger,
// and the gestures' edges (the tap's travel, a drag against the wall, a
// drop lifted), on every build.
#include <gtest/gtest.h>

#include <vector>

#include "framework/input.h"
#include "game/game_state.h"
#include "game/my_app.h"
#include "game/touch.h"
#include "tests/game/support/game_fixture.h"

namespace {

using gametest::GameTest;
using Event = c_QzGameEvent;

class Touch : public GameTest {
 protected:
  void Play() {
    StartGame();
    gameState.pieceColumn = 3;
    gameState.pieceRow = 0;
    gameState.pieceTop = 1;
    gameState.pieceMiddle = 2;
    gameState.pieceBottom = 3;
  }
  static void Finger(int32_t event, float x, float y, int32_t index = 0) {
    inputDevice->ApplyTouchEvent(event, index, x, y);
  }
  static std::vector<int32_t> Kinds() {
    return {gameState.pieceTop, gameState.pieceMiddle, gameState.pieceBottom};
  }
};

}  // namespace

TEST_F(Touch, TapsCycleAndDragsMoveAColumnPerColumnWidth) {
  struct Case {
    const char* name;
    float dx, dy;  // the finger's travel before it lifts
    int32_t column;
    bool cycled;
  };
  const Case cases[] = {
      {"a tap", 0, 0, 3, true},
      {"under the tap's travel", TapTravel - 1, 1 - TapTravel, 3, true},
      {"at the tap's travel: neither tap nor move", TapTravel, 0, 3, false},
      {"half a column and more: one", 16, 0, 4, false},
      {"two columns left", -64, 3, 1, false},
      {"past the wall", 32 * 5, 0, 5, false},
      {"down and lifted: no tap", 0, 40, 3, false},
  };
  for (const Case& c : cases) {
    Restart();
    Play();
    std::vector<int32_t> before = Kinds();
    Finger(Event::EventTouchBegin, 100, 200);
    Finger(Event::EventTouchMove, 100 + c.dx, 200 + c.dy);
    Finger(Event::EventTouchEnd, 100 + c.dx, 200 + c.dy);
    Update();
    EXPECT_EQ(gameState.pieceColumn, c.column) << c.name;
    EXPECT_EQ(Kinds() != before, c.cycled) << c.name;
  }
}

TEST_F(Touch, TheMouseIsNeverAFingerAndASecondFingerChangesNothing) {
  Play();
  std::vector<int32_t> before = Kinds();
  // The left button presses the first touch's code too (its companion).
  inputDevice->ApplyMouseEvent(Event::EventButtonDown, 0, 100, 200, 0);
  inputDevice->ApplyMouseEvent(Event::EventPointerMove, -1, 200, 200, 0);
  inputDevice->ApplyMouseEvent(Event::EventButtonUp, 0, 200, 200, 0);
  Update();
  EXPECT_EQ(gameState.pieceColumn, 3);
  EXPECT_EQ(Kinds(), before);
  Finger(Event::EventTouchBegin, 100, 200);
  Update();
  Finger(Event::EventTouchBegin, 50, 50, 1);
  Finger(Event::EventTouchMove, 150, 250, 1);
  Finger(Event::EventTouchEnd, 150, 250, 1);
  Update();
  EXPECT_EQ(gameState.pieceColumn, 3);
  EXPECT_EQ(Kinds(), before);
}

TEST_F(Touch, ADragDownDropsWhileTheFingerStaysDown) {
  Play();
  Finger(Event::EventTouchBegin, 100, 200);
  Finger(Event::EventTouchMove, 100, 240);
  Update();
  EXPECT_EQ(gameState.tick, 0) << "the drop holds the tick at 0, as the down arrow does";
  Update();
  EXPECT_EQ(gameState.tick, 0);
  Finger(Event::EventTouchEnd, 100, 240);
  Update();
  Update();
  EXPECT_EQ(gameState.tick, 2) << "lifted: the piece falls at its own pace again";
}
