// Pieces: making, cycling, shifting, falling and landing.
#include "game/playfield.h"

#include "framework/sound.h"
#include "game/game_state.h"

namespace {

void StoreCell(int32_t column, int32_t row, int32_t kind) {
  if (row >= 0 && row < BoardRows) gameState.board[column][row] = kind;
}

void EndGame() {
  gameState.inTitle = true;
  gameState.tick = 1;
  PlaySoundOn(gameState.sndGameOver, 1, 0);
  gameState.playerName = String();
  gameState.enteringName = true;
  // The name typed next belongs to this game, whose score may still grow
  // while the final board settles; it is fixed only when a new game starts.
  gameState.endedScoreKept = false;
}

}  // namespace

// Each step goes through a 32-bit store, so builds whose float arithmetic
// runs in wider registers (x87) draw the same kinds as the others.
int32_t KindFromUnit(float value) {
  volatile float scaled = value * 5.0f;
  volatile float shifted = scaled + 1.0f;
  return static_cast<int32_t>(shifted);
}

Array<Array<int32_t>> c_Array2D::CreateGrid(int32_t columns, int32_t rows) {
  Array<Array<int32_t>> grid = Array<Array<int32_t>>::NewArray(columns);
  for (int32_t c = 0; c < grid.Length(); ++c) grid[c] = Array<int32_t>::NewArray(rows);
  return grid;
}

int32_t CellAt(int32_t column, int32_t row) {
  Array<Array<int32_t>> grid = gameState.board;
  if (column < 0 || column >= grid.Length()) return 0;
  Array<int32_t> cells = grid[column];
  if (row < 0 || row >= cells.Length()) return 0;
  return cells[row];
}

void NewPiece() {
  do {
    gameState.pieceBottom = KindFromUnit(RandomUnit());
    gameState.pieceMiddle = KindFromUnit(RandomUnit());
    gameState.pieceTop = KindFromUnit(RandomUnit());
  } while (gameState.pieceBottom == gameState.pieceMiddle &&
           gameState.pieceMiddle == gameState.pieceTop);
}

void CyclePiece() {
  int32_t oldTop = gameState.pieceTop;
  gameState.pieceTop = gameState.pieceMiddle;
  gameState.pieceMiddle = gameState.pieceBottom;
  gameState.pieceBottom = oldTop;
}

void ShiftPiece(int32_t newColumn) {
  if (CellAt(newColumn, gameState.pieceRow) == 0 && CellAt(newColumn, gameState.pieceRow + 1) == 0)
    gameState.pieceColumn = newColumn;
}

void FallStep() {
  int32_t newRow = gameState.pieceRow + 1;
  gameState.pieceRow = newRow;
  if (newRow < BoardRows - 1 && CellAt(gameState.pieceColumn, newRow + 1) <= 0) return;

  StoreCell(gameState.pieceColumn, newRow, gameState.pieceBottom);
  StoreCell(gameState.pieceColumn, newRow - 1, gameState.pieceMiddle);
  StoreCell(gameState.pieceColumn, newRow - 2, gameState.pieceTop);
  if (newRow < 2) EndGame();
  gameState.pieceRow = 0;
  gameState.pieceColumn = 3;
  NewPiece();
  PlaySoundOn(gameState.sndLand, 2, 0);
}
