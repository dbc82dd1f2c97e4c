// Runs of three: the four scan passes, settling and the bonus.
#include "game/matching.h"

#include "framework/sound.h"
#include "game/game_state.h"
#include "game/playfield.h"

namespace {

// One scan direction: the run's three cells relative to the start cell
// (column c, row r) are (c + dx[i], r + dy[i]).
struct Pass {
  int32_t firstColumn, lastColumn;
  int32_t dx[3], dy[3];
};

constexpr Pass Passes[4] = {
    {0, 5, {0, 1, 2}, {0, 0, 0}},    // across
    {0, 5, {0, 0, 0}, {0, 1, 2}},    // down
    {0, 5, {0, 1, 2}, {0, 1, 2}},    // diagonal, down and right
    {1, 4, {1, 0, -1}, {0, 1, 2}},   // diagonal, down and left
};

void ClearRunAt(const Pass& pass, int32_t c, int32_t r) {
  int32_t kind = CellAt(c + pass.dx[0], r + pass.dy[0]);
  if (kind <= 0) return;
  // The second cell is tested before the third, so a run leaving the
  // playfield stops at the guard and never reads past it.
  if (CellAt(c + pass.dx[1], r + pass.dy[1]) != kind) return;
  if (CellAt(c + pass.dx[2], r + pass.dy[2]) != kind) return;
  for (int32_t i = 0; i < 3; ++i) gameState.board[c + pass.dx[i]][r + pass.dy[i]] = 0;
  gameState.score += RunPoints;
  gameState.matchCount += 1;
  PlaySoundOn(gameState.sndMatch, 1, 0);
}

void ClearRuns() {
  for (const Pass& pass : Passes)
    for (int32_t r = 0; r < BoardRows; ++r)
      for (int32_t c = pass.firstColumn; c <= pass.lastColumn; ++c) ClearRunAt(pass, c, r);
}

void Settle() {
  for (int32_t r = 0; r < BoardRows - 1; ++r) {
    for (int32_t c = 0; c < BoardColumns; ++c) {
      int32_t kind = CellAt(c, r);
      if (kind != 0 && CellAt(c, r + 1) == 0) {
        gameState.board[c][r + 1] = kind;
        gameState.board[c][r] = 0;
      }
    }
  }
}

void PayBonus() {
  if (gameState.matchCount <= 9) return;
  PlaySoundOn(gameState.sndBonus, 2, 0);
  gameState.score += BonusPoints;
  gameState.matchCount = 0;
}

}  // namespace

void MatchAndSettle() {
  ClearRuns();
  Settle();
  PayBonus();
}
