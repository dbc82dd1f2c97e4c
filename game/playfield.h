// The playfield and the falling piece: the grid maker, how a piece is made,
// cycled, shifted and dropped, and when a landing ends the game.
//
// All rules work on the game state of game_state.h. A piece is three cells in
// one column: pieceBottom at (pieceColumn, pieceRow), pieceMiddle one row
// above, pieceTop two rows above; cells above row 0 are drawn but never
// stored. Pieces only ever hold kinds 1..5 and never three equal kinds.
#pragma once

#include <cstdint>

#include "runtime/array.h"
#include "runtime/gc.h"

// The grid maker. A class with no fields, kept as a collected class so that
// it can be handed around like the rest of the game's objects.
class c_Array2D : public Object {
 public:
  // columns arrays of rows integers, all 0. No columns: the shared empty
  // array; no rows: every column is the shared empty integer array.
  static Array<Array<int32_t>> CreateGrid(int32_t columns, int32_t rows);
};

// The kind stored at (column, row), or 0 for any place outside the grid.
int32_t CellAt(int32_t column, int32_t row);

// The kind a random value in [0, 1) gives: the integer part of value x 5 + 1,
// rounded as 32-bit floats at each step, so 1..5 (never 6).
int32_t KindFromUnit(float value);

// Draws three kinds (bottom, middle, top), again until they are not all equal.
void NewPiece();
// Top <- middle <- bottom <- top: three cycles restore the piece.
void CyclePiece();
// Moves the piece to newColumn when the cell level with its bottom and the
// one below that are both empty; otherwise nothing changes.
void ShiftPiece(int32_t newColumn);
// One row down; lands the piece on the floor or on a stack, which may end the
// game (bottom landing above row 2). A landing always brings a new piece to
// column 3, row 0.
void FallStep();
