// Runs of three, settling and the bonus, as a table of small boards.
#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/matching.h"
#include "tests/game/support/game_fixture.h"

namespace {

using gametest::GameTest;

// Bottom rows padded with empty rows above to the full 13.
std::vector<std::string> Full(std::vector<std::string> rows) {
  // Takes at most 13 rows: the subtraction is unsigned, so a longer list would wrap to a huge
  // count.
  rows.insert(rows.begin(), 13 - rows.size(), "......");
  return rows;
}

struct MatchCase {
  const char* name;
  std::vector<std::string> before;  // bottom rows
  int32_t matchCountBefore;
  std::vector<std::string> after;  // bottom rows after one MatchAndSettle
  // Points gained in the call: 100 for each run cleared, and 100 more when the count of runs
  // reaches ten.
  int32_t points;
  int32_t matchCountAfter;
};

// A run's cells are cleared and the cells above them settle within the same call. In the plus
// shape the middle row goes and the upper 1 drops onto the lower one. The bonus sets the count
// back to 0 instead of taking ten off: 8 and three runs make 11, which pays 300 + 100 and leaves
// 0.
TEST_F(GameTest, MatchAndSettleClearsRunsInScanOrder) {
  const MatchCase cases[] = {
      {"empty board", {}, 0, {}, 0, 0},
      {"across at the right edge", {"...111"}, 0, {"......"}, 100, 1},
      {"across into the guard column", {"....11"}, 0, {"....11"}, 0, 0},
      {"down onto the floor", {"1.....", "1.....", "1....."}, 0, {"......"}, 100, 1},
      {"down into the guard row", {"2.....", "1.....", "1....."}, 0, {"2.....", "1.....", "1....."},
       0, 0},
      {"diagonal down and right", {"1.....", "21....", "321..."}, 0, {"2.....", "32...."}, 100, 1},
      {"diagonal down and left", {".....1", "....12", "...123"}, 0, {".....2", "....23"}, 100,
       1},
      {"diagonal into the guard column", {"....1.", "....21", "....32"}, 0,
       {"....1.", "....21", "....32"}, 0, 0},
      {"diagonal down-left from column 1 cannot start", {".1....", "12....", "23...."}, 0,
       {".1....", "12....", "23...."}, 0, 0},
      {"four across leaves the fourth", {"1111.."}, 0, {"...1.."}, 100, 1},
      {"five across is one run", {"11111."}, 0, {"...11."}, 100, 1},
      {"six across is two runs", {"111111"}, 0, {"......"}, 200, 2},
      {"plus shape: across wins, the arm falls", {"..1...", ".111..", "..1..."}, 0,
       {"..1...", "..1..."}, 100, 1},
      {"down run met before the diagonal", {"1.....", "11....", "1.1..."}, 0, {".11..."}, 100, 1},
      {"bonus when the tenth run is cleared", {"...222"}, 9, {"......"}, 200, 0},
      {"three runs over eight pay one bonus", {"333...", "222...", "111..."}, 8, {}, 400, 0},
      {"no bonus below ten", {"222..."}, 8, {"......"}, 100, 9},
  };
  for (const MatchCase& c : cases) {
    SetBoard(c.before);
    // Starting from 500 shows that points are added to the score and do not replace it.
    gameState.score = 500;
    gameState.matchCount = c.matchCountBefore;
    MatchAndSettle();
    EXPECT_EQ(BoardText(), Full(c.after)) << c.name;
    EXPECT_EQ(gameState.score, 500 + c.points) << c.name;
    EXPECT_EQ(gameState.matchCount, c.matchCountAfter) << c.name;
    EXPECT_TRUE(GuardsEmpty()) << c.name;
  }
}

TEST_F(GameTest, ALoneCellDropsToTheFloorInOneFrame) {
  SetBoard(Full({}));
  // The board is indexed by column, then row, so this is column 4 in the top row; the cell falls
  // all twelve rows in one call.
  gameState.board[4][0] = 3;
  MatchAndSettle();
  EXPECT_EQ(BoardText(), Full({"....3."}));
}

// An empty board with the given kinds in column 2, keyed by row.
std::vector<std::string> ColumnTwo(std::initializer_list<std::pair<int, char>> cells) {
  // These text rows are indexed by row first, the reverse of gameState.board.
  std::vector<std::string> rows(13, "......");
  for (auto [row, kind] : cells) rows[row][2] = kind;
  return rows;
}

// At first only the 3 has an empty cell below it, so it alone falls. That frees the 2 for the
// second call and the 1 for the third.
TEST_F(GameTest, AHangingStackSettlesOneCellPerFrameLowestFirst) {
  SetBoard(ColumnTwo({{0, '1'}, {1, '2'}, {2, '3'}}));
  MatchAndSettle();
  EXPECT_EQ(BoardText(), ColumnTwo({{0, '1'}, {1, '2'}, {12, '3'}}));
  MatchAndSettle();
  EXPECT_EQ(BoardText(), ColumnTwo({{0, '1'}, {11, '2'}, {12, '3'}}));
  MatchAndSettle();
  EXPECT_EQ(BoardText(), ColumnTwo({{10, '1'}, {11, '2'}, {12, '3'}}));
  EXPECT_EQ(gameState.score, 0);
}

TEST_F(GameTest, RunsCompletedByFallingCellsClearInALaterFrame) {
  SetBoard({"..2...", "......", "11.1.."});
  MatchAndSettle();  // the 2 falls into the gap; no run of 1s yet
  EXPECT_EQ(BoardText(), Full({"......", "......", "1121.."}));
  // Runs are looked for before cells settle. The falling 1 completes "111" too late for this call,
  // so the score stays 0 until the next one clears it.
  SetBoard({"..1...", "......", "11.2.."});
  MatchAndSettle();
  EXPECT_EQ(BoardText(), Full({"1112.."}));
  EXPECT_EQ(gameState.score, 0);
  MatchAndSettle();
  EXPECT_EQ(BoardText(), Full({"...2.."}));
  EXPECT_EQ(gameState.score, 100);
}

}  // namespace
