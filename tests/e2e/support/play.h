// Playing moves built from what a player sees: where the falling piece is,
// whether the game is over (the score line blinks for the name), and how
// wide the score is on screen.
#pragma once

#include <vector>

#include "tests/e2e/support/player.h"
#include "tests/e2e/support/senses.h"

namespace e2e {

struct PieceView {
  int column = -1;
  int bottomRow = -1;
  std::vector<int> kinds;  // top to bottom, only the visible cells
};

// The only occupied column on a board that holds nothing but the piece.
PieceView FindLonePiece(const BoardReader& reader, const Screenshot& shot);
// True when the score line blinks: a name is being entered.
bool NameEntryShowing(GameRun& game);
// Digits of the score on screen, from the width of its text.
int ScoreDigits(const Screenshot& shot, int glyphWidth);
// Drops pieces with the down arrow held until the game is over. With
// `spread` the pieces are pushed left and right across the board; without,
// every piece lands in the middle column. False if the game did not end.
// When `midGameShot` is given, a screenshot taken part-way through the game
// is saved there.
bool PlayUntilGameOver(GameRun& game, bool spread, double maxSeconds = 90, const fs::path& midGameShot = {});

// The falling piece on a board that may hold landed blocks: the cells of a
// column that float above an empty cell. Empty (column -1) when no piece is
// in the air or a cell cannot be read.
PieceView FindFallingPiece(const std::vector<std::vector<int>>& board);
// Plays one game from the title screen that clears a run on purpose: the
// first piece's bottom block sets the kind, two more pieces holding that kind
// are cycled to bring it to the bottom and laid beside it across the floor,
// and the others are parked in the two right-hand columns. Then the middle
// column is filled until the game is over. False when no run was cleared or
// the game did not end in time.
bool PlayScoredGame(GameRun& game, const BoardReader& reader, double maxSeconds = 120);

}  // namespace e2e
