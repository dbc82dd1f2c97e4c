// The game's state: one set of module-level variables for the whole program,
// the seeded random generator, and their start-up values.
//
// Every collected value (the board, the high-score table, the images, the
// font and the sounds) sits in a GlobalRef / GlobalArray, so it is a root of
// the collector and every store applies the write barrier. Strings are
// reference counted and need no root.
//
// Invariants:
//   - board is 7 columns of 14 cells; column 6 and row 13 are guards that
//     nothing writes, so they always read 0. Cells hold 0 or a kind 1..6.
//   - tick runs 0..6; pieceColumn stays in 0..5.
//   - tableNames / tableScores have 12 entries: 1..10 the table (best first),
//     11 a hidden slot that is never shown or written, 0 unused.
//   - RandomSeed is seeded once, by InitGameState, and never again.
#pragma once

#include <cstdint>

#include "framework/font.h"
#include "framework/image.h"
#include "framework/sound.h"
#include "game/game_limits.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// ---- [SECTION] Board and piece
extern GlobalArray<Array<int32_t>> board;  // [column][row]
extern int32_t pieceColumn;                // column of the falling piece
extern int32_t pieceRow;                   // row of its bottom cell
extern int32_t pieceTop, pieceMiddle, pieceBottom;  // its three kinds

// ---- [SECTION] Play
extern int32_t score;       // points of the current (or last) game
extern int32_t tick;        // update counter 0..6
extern bool inTitle;        // title screen up, no piece moving
extern bool enteringName;   // a name is being typed for the table
extern String playerName;   // at most 3 characters
// The pad's pending name character: an index into NameAlphabet, or -1 when
// the pad is not choosing one.
extern int32_t padNameChoice;
extern int32_t matchCount;  // runs cleared since the last bonus
extern int32_t birdClock;   // millisecond start of the current bird cycle

// The score a pending name will be stored with once a new game has started
// before the name was accepted: the final score of the game that ended.
extern bool endedScoreKept;
extern int32_t endedScore;

// ---- [SECTION] High-score table
extern GlobalArray<String> tableNames;
extern GlobalArray<int32_t> tableScores;
extern String savedNamesText;   // whole "score_names.dat", or empty
extern String savedScoresText;  // whole "score_data.dat", or empty
extern String savedReplayText;  // whole "score_replay.dat", or empty

// A recorded game is being played back in place of the game's own state: a
// score it reaches is never saved.
extern bool replayShowing;

// ---- [SECTION] Assets, loaded by OnAppCreate
extern GlobalRef<c_Image> imgBlocks, imgBirds, imgBackground;
extern GlobalRef<c_Font> gameFont;
extern GlobalRef<c_Sound> sndMatch, sndLand, sndCycle, sndGameOver, sndBonus;

// Start-up values: InitGameState (start_up.h).

// ---- [SECTION] Random generator: a 32-bit linear congruential generator
extern uint32_t RandomSeed;
// Steps the state, then (state >> 8) x 2^-24: a float in [0, 1).
float RandomUnit();
// low + (high - low) x RandomUnit(), in 32-bit float.
float RandomRange(float low, float high);
// x x RandomUnit(), in 32-bit float.
float RandomScaled(float x);
