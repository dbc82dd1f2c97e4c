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
// True when the score line blinks: a name is being entered. Watches until
// the title's prompt has been seen lit and dark (one blink of the game's
// clock); during play, where there is no prompt, answers false.
bool NameEntryShowing(GameRun& game);
// Shots of the title screen covering at least two blinks of its prompt
// (enough frames for the table's flickering colours to show).
std::vector<Screenshot> WatchTitle(GameRun& game);
// Glyphs of the game's font that a span of ink covers (0 for no ink).
int GlyphsSpanned(std::pair<int, int> span, int glyphWidth);
// Digits of the score on screen, from the width of its text.
int ScoreDigits(const Screenshot& shot, int glyphWidth);
// Presses one key during name entry, then waits until the name line
// ("score " + name) shows a name of `length` characters, so each key is
// checked on screen before the next is pressed.
bool NameKey(GameRun& game, const std::string& keysym, int length, int glyphWidth);
// Types a whole name (alphabet characters only), a key at a time.
bool TypeName(GameRun& game, const std::string& name, int glyphWidth);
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
// column is filled until the game is over. When the run cannot be laid (the
// parking columns fill first, or the time runs out) the game is still played
// to its end, so the caller, reading the score, can play another round.
// False when no falling piece showed or the game did not end in time.
bool PlayScoredGame(GameRun& game, const BoardReader& reader, double maxSeconds = 120);

}  // namespace e2e
