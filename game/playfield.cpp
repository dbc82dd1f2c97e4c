// Pieces: making, cycling, shifting, falling and landing.
#include "game/playfield.h"

#include "framework/sound.h"
#include "game/game_state.h"

namespace {

void StoreCell(int32_t column, int32_t row, int32_t kind) {
  if (row >= 0 && row < BoardRows) board[column][row] = kind;
}

void EndGame() {
  inTitle = true;
  tick = 1;
  PlaySoundOn(sndGameOver, 1, 0);
  playerName = String();
  enteringName = true;
  // The name typed next belongs to this game, whose score may still grow
  // while the final board settles; it is fixed only when a new game starts.
  endedScoreKept = false;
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
  Array<Array<int32_t>> grid = board;
  if (column < 0 || column >= grid.Length()) return 0;
  Array<int32_t> cells = grid[column];
  if (row < 0 || row >= cells.Length()) return 0;
  return cells[row];
}

void NewPiece() {
  do {
    pieceBottom = KindFromUnit(RandomUnit());
    pieceMiddle = KindFromUnit(RandomUnit());
    pieceTop = KindFromUnit(RandomUnit());
  } while (pieceBottom == pieceMiddle && pieceMiddle == pieceTop);
}

void CyclePiece() {
  int32_t oldTop = pieceTop;
  pieceTop = pieceMiddle;
  pieceMiddle = pieceBottom;
  pieceBottom = oldTop;
}

void ShiftPiece(int32_t newColumn) {
  if (CellAt(newColumn, pieceRow) == 0 && CellAt(newColumn, pieceRow + 1) == 0)
    pieceColumn = newColumn;
}

void FallStep() {
  int32_t newRow = pieceRow + 1;
  pieceRow = newRow;
  if (newRow < BoardRows - 1 && CellAt(pieceColumn, newRow + 1) <= 0) return;

  StoreCell(pieceColumn, newRow, pieceBottom);
  StoreCell(pieceColumn, newRow - 1, pieceMiddle);
  StoreCell(pieceColumn, newRow - 2, pieceTop);
  if (newRow < 2) EndGame();
  pieceRow = 0;
  pieceColumn = 3;
  NewPiece();
  PlaySoundOn(sndLand, 2, 0);
}
