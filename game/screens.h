// Everything the game draws: the board with its grid, the blocks, the
// passing birds, the score line and the title overlay.
//
// All positions are in the render's translated space: OnAppRender moves the
// origin to window pixel (20, 8), so the playfield spans (0, 0) to
// (192, 416) and cell (c, r) has its top-left corner at (32 c, 32 r). Images
// are drawn with their handle at the top-left corner and text with alignment
// (0, 0) in the current font. The animated parts follow `tick`: the blocks'
// second phase and the blinking texts show while tick > 3.
#pragma once

#include <cstdint>

#include "runtime/string.h"

// Cell size in pixels, and the offset of the playfield in the window.
constexpr int32_t CellSize = 32;
constexpr float BoardOffsetX = 20;
constexpr float BoardOffsetY = 8;

// Kinds 1..6: frame (kind - 1), plus 6 while tick > 3, at the cell's corner;
// any other kind draws nothing. Negative rows draw above the playfield.
void DrawBlock(int32_t kind, int32_t column, int32_t row);
// Every settled cell, row by row from the top, left to right.
void DrawBoard();
// Whether the flock of eight birds shows in this frame: during the second
// half of each 12-second cycle of the game's clock, which it moves on.
bool BirdsDue();
// The flock, when shown.
void DrawBirds(bool shown);
// The horizontal lines from magenta to light blue, then the vertical lines.
void DrawGrid();
// "score " and the player's name (blinking while a name is typed, with the
// character a pad is choosing after it), and the score below it.
void DrawScoreLine();
// The "paused" sign over the middle of the board.
void DrawPauseSign();
// The help card over the board: every key and pad button, and how to close
// the card.
void DrawHelpCard();
// "sound off" at the right of the score's row, steady while the sound
// switch is off, so a silenced game is not taken for a broken one.
void DrawSoundOffMark();
// Over a replay in attract mode: "replay", and the name and score the game
// entered the table with, on black below the board at the right, where the
// "sound off" mark would be (it gives way while the sign shows).
void DrawReplaySign(const String& name, int32_t points);
// The game's name, the high-score table in a random colour per frame, the
// "type your name" line while a name is entered after a game, and the
// blinking start prompt.
void DrawTitleOverlay();
// The generator draws of the title overlay's colour, without drawing: what
// an undrawn frame of the title must still take from the generator.
void TitleColourDraws();
