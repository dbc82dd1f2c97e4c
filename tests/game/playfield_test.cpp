// Pieces, the generator, shifting, falling, landing and the controls.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game_state.h"
#include "game/my_app.h"
#include "game/playfield.h"
#include "tests/game/support/game_fixture.h"

namespace {

using gametest::GameTest;

// Kinds are given from the top block down, so {1, 2, 3} puts 1 on top and 3 at the bottom. The
// generator fills a piece the other way, bottom first.
struct Piece {
  int32_t top, middle, bottom;
};

// The row is the bottom block's; the middle and top blocks sit one and two rows above it. Nothing
// is checked against the board, so a test can start a piece at row 0 or -1, with its upper blocks
// above the board.
void SetPiece(int32_t column, int32_t row, Piece kinds) {
  gameState.pieceColumn = column;
  gameState.pieceRow = row;
  gameState.pieceTop = kinds.top;
  gameState.pieceMiddle = kinds.middle;
  gameState.pieceBottom = kinds.bottom;
}

// The state a step of the generator must have had to produce `next`.
uint32_t SeedBefore(uint32_t next) {
  // An odd number times itself is 1 mod 8, so the multiplier is its own inverse in the lowest 3
  // bits. Each round doubles the correct bits: 6, 12, 24, 48. Four rounds therefore cover all 32
  // bits and the fifth changes nothing.
  uint32_t inverse = 1664525u;  // Newton's iteration for the inverse mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
  // Undoes next = state * 1664525 + 1013904223 in unsigned arithmetic, which wraps mod 2^32. For
  // example, 3067928073 gives back 1234.
  return (next - 1013904223u) * inverse;
}

// ---- [SECTION] Generator and pieces ---------------------------------------------------

TEST_F(GameTest, FirstDrawsFromTheFixedSeed) {
  EXPECT_EQ(gameState.RandomSeed, 1234u);
  // The first state is 1234 * 1664525 + 1013904223 = 3067928073, which still fits in 32 bits;
  // later steps wrap.
  const uint32_t seeds[3] = {3067928073u, 889114580u, 3219257635u};
  const float values[3] = {0.71431f, 0.20701f, 0.74954f};
  for (int i = 0; i < 3; ++i) {
    float value = RandomUnit();
    EXPECT_EQ(gameState.RandomSeed, seeds[i]);
    EXPECT_NEAR(value, values[i], 1e-5);
    // Exact equality is possible because the top 24 bits of the state fit a float's precision and
    // dividing by 2^24 loses nothing. For the first draw this is 11984094 / 16777216, about
    // 0.71431.
    EXPECT_EQ(value, static_cast<float>(seeds[i] >> 8) / 16777216.0f);
  }
}

// The draws 0.71431, 0.20701 and 0.74954 times 5 are about 3.57, 1.04 and 3.75; dropping the
// fraction and adding 1 gives 4, 2, 4. The seed check proves that just three draws were used.
TEST_F(GameTest, FirstPieceIsFourTwoFourFromTheBottomUp) {
  NewPiece();
  EXPECT_EQ(gameState.pieceBottom, 4);
  EXPECT_EQ(gameState.pieceMiddle, 2);
  EXPECT_EQ(gameState.pieceTop, 4);
  EXPECT_EQ(gameState.RandomSeed, 3219257635u);
}

// The seed is put back before each call so both use the draw 0.71431: about 17.14 in the range 10
// to 20, and about 182.1 when scaled by 255.
TEST_F(GameTest, RangeAndScaleUseTheSameDraw) {
  const float first = static_cast<float>(3067928073u >> 8) / 16777216.0f;
  gameState.RandomSeed = 1234;
  EXPECT_EQ(RandomRange(10, 20), 10.0f + 10.0f * first);
  gameState.RandomSeed = 1234;
  EXPECT_EQ(RandomScaled(255), 255.0f * first);
}

TEST_F(GameTest, LargestDrawStillGivesKindFive) {
  // State 0xFFFFFFFF gives (2^24 - 1) / 2^24, the largest float below 1. Five times that rounds to
  // just under 5 in float, so the kind stays 5 and never becomes 6.
  gameState.RandomSeed = SeedBefore(0xFFFFFFFFu);
  float largest = RandomUnit();
  EXPECT_EQ(largest, 1.0f - std::ldexp(1.0f, -24));
  EXPECT_EQ(KindFromUnit(largest), 5);
  EXPECT_EQ(KindFromUnit(0.0f), 1);
  EXPECT_EQ(KindFromUnit(0.2f), 2);  // 0.2f x 5 rounds to exactly 1
}

TEST_F(GameTest, ThreeEqualDrawsAreDrawnAgain) {
  // Find a state whose next three draws give one kind and the three after
  // them do not; NewPiece must skip to the second three.
  uint32_t start = 0;
  int32_t later[3] = {0, 0, 0};
  for (uint32_t s = 1;; ++s) {
    gameState.RandomSeed = s;
    int32_t k[6];
    for (int32_t& kind : k) kind = KindFromUnit(RandomUnit());
    // The second three must not be equal as well, or NewPiece would draw a third time and the
    // kinds kept in later would not be the piece's.
    if (k[0] == k[1] && k[1] == k[2] && !(k[3] == k[4] && k[4] == k[5])) {
      start = s;
      for (int i = 0; i < 3; ++i) later[i] = k[3 + i];
      break;
    }
  }
  // The search has moved the generator six draws on, so it is set back to the state found before
  // NewPiece runs.
  gameState.RandomSeed = start;
  NewPiece();
  EXPECT_EQ(gameState.pieceBottom, later[0]);
  EXPECT_EQ(gameState.pieceMiddle, later[1]);
  EXPECT_EQ(gameState.pieceTop, later[2]);
}

TEST_F(GameTest, NoPieceHoldsThreeEqualKinds) {
  // Indexed by the kind itself, so slot 0 stays unused. The range assertions come before the count
  // and keep a bad kind from writing outside the array.
  int32_t seen[7] = {0};
  for (int i = 0; i < 20000; ++i) {
    NewPiece();
    ASSERT_FALSE(gameState.pieceBottom == gameState.pieceMiddle &&
                 gameState.pieceMiddle == gameState.pieceTop)
        << "piece " << i;
    for (int32_t kind : {gameState.pieceBottom, gameState.pieceMiddle, gameState.pieceTop}) {
      ASSERT_GE(kind, 1);
      ASSERT_LE(kind, 5);
      ++seen[kind];
    }
  }
  // 20000 pieces hold 60000 blocks, about 12000 of each kind, so 10000 leaves a wide margin.
  // Drawing equal threes again favours no kind.
  for (int32_t kind = 1; kind <= 5; ++kind) EXPECT_GT(seen[kind], 10000) << kind;
}

// The top block wraps round to the bottom: {1, 2, 3} becomes {2, 3, 1}, then {3, 1, 2}, then {1,
// 2, 3} again.
TEST_F(GameTest, CyclingMovesEveryBlockUpAndThreeCyclesRestore) {
  SetPiece(3, 5, {1, 2, 3});
  CyclePiece();
  EXPECT_EQ(gameState.pieceTop, 2);
  EXPECT_EQ(gameState.pieceMiddle, 3);
  EXPECT_EQ(gameState.pieceBottom, 1);
  CyclePiece();
  CyclePiece();
  EXPECT_EQ(gameState.pieceTop, 1);
  EXPECT_EQ(gameState.pieceMiddle, 2);
  EXPECT_EQ(gameState.pieceBottom, 3);
}

// The grid is an array of columns, so the first index is the column. No columns gives an empty
// outer array, while no rows still gives the three columns, each empty.
TEST_F(GameTest, GridHasTheAskedShapeAndEmptyEdges) {
  Array<Array<int32_t>> grid = c_Array2D::CreateGrid(7, 14);
  ASSERT_EQ(grid.Length(), 7);
  for (int32_t c = 0; c < 7; ++c) {
    ASSERT_EQ(grid[c].Length(), 14);
    for (int32_t r = 0; r < 14; ++r) EXPECT_EQ(grid[c][r], 0);
  }
  EXPECT_TRUE(c_Array2D::CreateGrid(0, 14).IsEmptyRecord());
  Array<Array<int32_t>> flat = c_Array2D::CreateGrid(3, 0);
  ASSERT_EQ(flat.Length(), 3);
  EXPECT_TRUE(Array<int32_t>(flat[2]).IsEmptyRecord());
}

// ---- [SECTION] Shifting -----------------------------------------------------------------

struct ShiftCase {
  const char* name;
  std::vector<std::string> rows;  // bottom rows of the board
  int32_t row;                    // the piece's bottom row; it starts in column 3
  int32_t target;
  // Stays 3 when the shift is refused.
  int32_t expectedColumn;
};

// The rows listed end at row 12, so three of them are rows 10 to 12. A piece at row 10 is stopped
// by a block in row 10 or 11 of the target column. With blocks in rows 8 and 9 and the piece at
// row 11, only rows 11 and 12 count, so it moves although its top block is level with row 9.
TEST_F(GameTest, ShiftsTestTheCellLevelWithTheBottomAndTheOneBelow) {
  const ShiftCase cases[] = {
      {"empty board", {}, 5, 2, 2},
      {"right on an empty board", {}, 5, 4, 4},
      {"level cell taken", {"..1...", "......", "......"}, 10, 2, 3},
      {"cell below taken", {"......", "..1...", "......"}, 10, 2, 3},
      {"middle and top level taken still move", {"..1...", "..2...", "......", "......", "......"},
       11, 2, 2},
      {"beside a stack that ends below", {"..1...", "..2..."}, 9, 2, 2},
      {"on the bottom row of the board", {"......", "......"}, 11, 2, 2},
  };
  for (const ShiftCase& c : cases) {
    SetBoard(c.rows);
    SetPiece(3, c.row, {1, 2, 3});
    ShiftPiece(c.target);
    EXPECT_EQ(gameState.pieceColumn, c.expectedColumn) << c.name;
    EXPECT_EQ(gameState.pieceRow, c.row) << c.name;
  }
}

// ---- [SECTION] Falling and landing ------------------------------------------------------

struct FallCase {
  const char* name;
  std::vector<std::string> before;  // bottom rows
  // Where the piece stands before the step; FallStep moves it down a row before it can land.
  int32_t column, row;
  std::vector<std::string> after;  // the whole board after one FallStep
  bool lands, endsGame;
};

// A piece at row 11 moves to row 12 and lands on the floor in the same call; one at row 10 lands
// in row 11 above a block in row 12. The game ends when the bottom block lands in row 0 or 1, as
// part of the piece is then above the board. Those blocks are not stored: from row 0, kind 3 goes
// to row 1, kind 2 to row 0 and kind 1 is lost.
TEST_F(GameTest, FallStepMovesLandsAndEndsTheGame) {
  const FallCase cases[] = {
      {"falls freely", {}, 2, 5,
       {"......", "......", "......", "......", "......", "......", "......", "......",
        "......", "......", "......", "......", "......"},
       false, false},
      {"lands on the floor", {}, 2, 11,
       {"......", "......", "......", "......", "......", "......", "......", "......",
        "......", "......", "..1...", "..2...", "..3..."},
       true, false},
      {"lands on a stack", {"..5..."}, 2, 10,
       {"......", "......", "......", "......", "......", "......", "......", "......",
        "......", "..1...", "..2...", "..3...", "..5..."},
       true, false},
      {"top lands in row 0", {"...5..", "...4..", "...5..", "...4..", "...5..", "...4..",
                              "...5..", "...4..", "...5..", "...4.."},
       3, 1,
       {"...1..", "...2..", "...3..", "...5..", "...4..", "...5..", "...4..", "...5..",
        "...4..", "...5..", "...4..", "...5..", "...4.."},
       true, false},
      {"bottom lands in row 1", {"...4..", "...5..", "...4..", "...5..", "...4..", "...5..",
                                 "...4..", "...5..", "...4..", "...5..", "...4.."},
       3, 0,
       {"...2..", "...3..", "...4..", "...5..", "...4..", "...5..", "...4..", "...5..",
        "...4..", "...5..", "...4..", "...5..", "...4.."},
       true, true},
      {"bottom lands in row 0", {"...4..", "...5..", "...4..", "...5..", "...4..", "...5..",
                                 "...4..", "...5..", "...4..", "...5..", "...4..", "...5.."},
       3, -1,
       {"...3..", "...4..", "...5..", "...4..", "...5..", "...4..", "...5..", "...4..",
        "...5..", "...4..", "...5..", "...4..", "...5.."},
       true, true},
  };
  for (const FallCase& c : cases) {
    // Each case has to begin from seed 1234, because the check for one new piece compares with the
    // state three draws later.
    Restart();
    gameState.inTitle = false;
    gameState.tick = 0;
    SetBoard(c.before);
    SetPiece(c.column, c.row, {1, 2, 3});
    FallStep();
    EXPECT_EQ(BoardText(), c.after) << c.name;
    EXPECT_TRUE(GuardsEmpty()) << c.name;
    if (c.lands) {
      EXPECT_EQ(gameState.pieceColumn, 3) << c.name;
      EXPECT_EQ(gameState.pieceRow, 0) << c.name;
      EXPECT_EQ(gameState.RandomSeed, 3219257635u) << c.name << ": one new piece drawn";
    } else {
      EXPECT_EQ(gameState.pieceColumn, c.column) << c.name;
      EXPECT_EQ(gameState.pieceRow, c.row + 1) << c.name;
    }
    EXPECT_EQ(gameState.inTitle, c.endsGame) << c.name;
    EXPECT_EQ(gameState.enteringName, c.endsGame) << c.name;
    // The step leaves the tick alone unless it ends the game, which takes it from 0 to 1.
    EXPECT_EQ(gameState.tick, c.endsGame ? 1 : 0) << c.name;
  }
}

TEST_F(GameTest, APieceFromRowZeroLandsOnTheFloorAtItsTwelfthFall) {
  SetPiece(0, 0, {1, 2, 3});
  gameState.inTitle = false;
  for (int32_t fall = 1; fall < 12; ++fall) {
    FallStep();
    ASSERT_EQ(gameState.pieceColumn, 0) << "fall " << fall;
    ASSERT_EQ(gameState.pieceRow, fall);
  }
  // The eleven falls above brought the bottom block to row 11. This one reaches row 12 and lands
  // at once, so the piece seen afterwards is already the next one, at its starting place.
  FallStep();
  EXPECT_EQ(gameState.pieceColumn, 3);
  EXPECT_EQ(gameState.pieceRow, 0);
  EXPECT_EQ(gameState.board[0][12], 3);
  EXPECT_EQ(gameState.board[0][10], 1);
}

// The stack fills rows 2 to 12, so the piece lands after one row with 5 in row 1 and 4 in row 0,
// while its top 3 has no cell. The name is set beforehand so that clearing it shows.
TEST_F(GameTest, GameOverClearsTheNameAndKeepsTheBoard) {
  gameState.playerName = String("abc");
  SetBoard({"...1..", "...2..", "...1..", "...2..", "...1..", "...2..", "...1..", "...2..",
            "...1..", "...2..", "...1.."});
  SetPiece(3, 0, {3, 4, 5});
  gameState.inTitle = false;
  FallStep();
  EXPECT_TRUE(gameState.inTitle);
  EXPECT_TRUE(gameState.enteringName);
  EXPECT_TRUE(gameState.playerName.IsEmpty());
  EXPECT_EQ(gameState.board[3][0], 4);
  EXPECT_EQ(gameState.board[3][1], 5);
}

// ---- [SECTION] Controls through the update ------------------------------------------------

TEST_F(GameTest, SpaceOnTheTitleStartsAGameAndKeepsThePiece) {
  NewPiece();
  // Starting a game treats these differently: the score and board are cleared, but the match count
  // and the piece already drawn carry over.
  gameState.matchCount = 4;
  gameState.score = 700;
  SetBoard({"123451"});
  PressKey(32);
  Update();
  EXPECT_FALSE(gameState.inTitle);
  EXPECT_EQ(gameState.pieceRow, 0);
  EXPECT_EQ(gameState.pieceColumn, 3);
  EXPECT_EQ(gameState.score, 0);
  EXPECT_EQ(gameState.matchCount, 4);
  EXPECT_EQ(gameState.pieceBottom, 4);
  EXPECT_EQ(BoardText(), std::vector<std::string>(13, "......"));
}

struct ControlCase {
  const char* name;
  std::vector<int32_t> held;
  std::vector<std::string> rows;  // bottom rows
  int32_t startColumn;
  int32_t expectedColumn;
};

// Left is handled before right within one update, and each tests the column the piece is in by
// then. Both keys from column 3 go to 2 and back to 3, but at the left wall the left shift does
// nothing and right leads to column 1.
TEST_F(GameTest, ArrowsShiftEveryUpdateInTheirOrder) {
  const ControlCase cases[] = {
      {"left", {37}, {}, 3, 2},
      {"right", {39}, {}, 3, 4},
      {"left at the wall", {37}, {}, 0, 0},
      {"right at the wall", {39}, {}, 5, 5},
      {"both: left then back right", {37, 39}, {}, 3, 3},
      {"both, left blocked: right only", {37, 39}, {"..1...", "......"}, 3, 4},
      {"both, at the left wall", {37, 39}, {}, 0, 1},
  };
  for (const ControlCase& c : cases) {
    Restart();
    gameState.inTitle = false;
    SetBoard(c.rows);
    SetPiece(c.startColumn, 11, {1, 2, 3});
    for (int32_t key : c.held) PressKey(key);
    Update();
    EXPECT_EQ(gameState.pieceColumn, c.expectedColumn) << c.name;
    // Keys left down would act in the next case too.
    for (int32_t key : c.held) ReleaseKey(key);
  }
}

// Three updates with left held take the piece from column 5 to 2, with no delay before repeating.
// The tick stays at 0 while down is held and counts again on the first update after its release.
TEST_F(GameTest, HeldArrowRepeatsEveryUpdateAndDownHoldsTheTick) {
  gameState.inTitle = false;
  SetPiece(5, 3, {1, 2, 3});
  PressKey(37);
  PressKey(40);
  for (int i = 0; i < 3; ++i) Update();
  EXPECT_EQ(gameState.pieceColumn, 2);
  EXPECT_EQ(gameState.tick, 0);
  ReleaseKey(40);
  Update();
  EXPECT_EQ(gameState.tick, 1);
}

// The tick has seven values, so the seventh update returns it to 0; the eighth shows that counting
// goes on from there.
TEST_F(GameTest, TickRunsZeroToSixInEveryState) {
  std::vector<int32_t> ticks;
  for (int i = 0; i < 8; ++i) {
    Update();
    ticks.push_back(gameState.tick);
  }
  EXPECT_EQ(ticks, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST_F(GameTest, SpaceHitCyclesOncePerUpdateWhilePlaying) {
  gameState.inTitle = false;
  // With three different kinds a second cycle would put 3 on top, so a top of 2 after both updates
  // proves there was only one.
  SetPiece(3, 3, {1, 2, 3});
  PressKey(32);
  Update();
  EXPECT_EQ(gameState.pieceTop, 2);
  Update();  // still held, no new hit
  EXPECT_EQ(gameState.pieceTop, 2);
}

}  // namespace
