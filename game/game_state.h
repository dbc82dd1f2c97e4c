// The game's state: one value, GameState, with one instance for the whole
// program (gameState), the seeded random generator, and the controls'
// memory beside the state in the same value.
//
// Being one value is what replays rely on: playback keeps the player's
// state aside, plays from the replay's, and gives the player's back by
// assigning the value whole (game/playback.h), so a field added here is
// saved and given back with no list to extend.
//
// Every collected value (the board, the high-score table, the images, the
// font and the sounds) sits in a GlobalRef / GlobalArray, so it is a root of
// the collector wherever a GameState lives (a copy is a root of its own) and
// every store applies the write barrier. Strings are reference counted and
// need no root. Copying the value copies references: the board and the
// table are shared with the copy until one of them is given a new array.
//
// Invariants:
//   - board is 7 columns of 14 cells; column 6 and row 13 are guards that
//     nothing writes, so they always read 0. Cells hold 0 or a kind 1..6.
//   - tick runs 0..6; pieceColumn stays in 0..5.
//   - tableNames / tableScores have 12 entries: 1..10 the table (best first),
//     11 a hidden slot that is never shown or written, 0 unused.
//   - RandomSeed is seeded once, by InitGameState, and never again (a
//     replay plays from its own and gives the player's back).
#pragma once

#include <cstdint>

#include "framework/font.h"
#include "framework/image.h"
#include "framework/sound.h"
#include "game/game_limits.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// The pause and the help card, with the pause's bookkeeping (game/controls.h
// keeps them).
struct ControlsMemory {
  bool paused = false;          // a game in play is paused
  bool helpShown = false;       // the help card is showing
  bool helpPausedGame = false;  // the card paused the game, and resumes it
  int32_t pauseStartedAt = 0;   // AppMillis when the pause began
  int32_t pausedMillis = 0;     // time spent in earlier pauses
};

struct GameState {
  // ---- [SECTION] Board and piece
  GlobalArray<Array<int32_t>> board;  // [column][row]
  int32_t pieceColumn = 3;            // column of the falling piece
  int32_t pieceRow = -1;              // row of its bottom cell
  // The piece's three kinds.
  int32_t pieceTop = 1, pieceMiddle = 1, pieceBottom = 1;

  // ---- [SECTION] Play
  int32_t score = 0;          // points of the current (or last) game
  int32_t tick = 0;           // update counter 0..LastTick
  bool inTitle = true;        // title screen up, no piece moving
  bool enteringName = false;  // a name is being typed for the table
  String playerName;          // at most NameLength characters
  // The pad's pending name character: an index into NameAlphabet, or -1 when
  // the pad is not choosing one.
  int32_t padNameChoice = -1;
  int32_t matchCount = 0;  // runs cleared since the last bonus
  int32_t birdClock = 0;   // millisecond start of the current bird cycle
  // The score a pending name will be stored with once a new game has started
  // before the name was accepted: the final score of the game that ended.
  bool endedScoreKept = false;
  int32_t endedScore = 0;

  // ---- [SECTION] High-score table
  GlobalArray<String> tableNames;
  GlobalArray<int32_t> tableScores;
  String savedNamesText;   // whole "score_names.dat", or empty
  String savedScoresText;  // whole "score_data.dat", or empty
  String savedReplayText;  // whole "score_replay.dat", or empty

  // ---- [SECTION] Assets, loaded by OnAppCreate
  GlobalRef<c_Image> imgBlocks, imgBirds, imgBackground;
  GlobalRef<c_Font> gameFont;
  GlobalRef<c_Sound> sndMatch, sndLand, sndCycle, sndGameOver, sndBonus;

  // ---- [SECTION] Random generator: a 32-bit linear congruential generator
  uint32_t RandomSeed = 0;

  // ---- [SECTION] The controls' memory
  ControlsMemory controls;
};

// The game's state. Start-up values: InitGameState (start_up.h).
extern GameState gameState;

// Calls each(name, value) for the state's values that play decides, under
// their field names and in one order: what the browser tests' probe and the
// game's tests print of the state. Values are int32_t, uint32_t, bool or
// String. Left out: the board and the table (printed in forms of their own),
// the birds' clock (real time, which a replay does not repeat), the pause's
// clock, the saved texts and the assets.
template <class Each>
void EachPlayedValue(const GameState& s, Each&& each) {
  each("pieceColumn", s.pieceColumn);
  each("pieceRow", s.pieceRow);
  each("pieceTop", s.pieceTop);
  each("pieceMiddle", s.pieceMiddle);
  each("pieceBottom", s.pieceBottom);
  each("score", s.score);
  each("matchCount", s.matchCount);
  each("tick", s.tick);
  each("inTitle", s.inTitle);
  each("enteringName", s.enteringName);
  each("playerName", s.playerName);
  each("padNameChoice", s.padNameChoice);
  each("endedScoreKept", s.endedScoreKept);
  each("endedScore", s.endedScore);
  each("RandomSeed", s.RandomSeed);
  each("paused", s.controls.paused);
  each("helpShown", s.controls.helpShown);
}

// A recorded game is being played back in place of the game's own state: a
// score it reaches is never saved. Outside the state, since it tells which
// state is in place (game/playback.h sets it).
extern bool replayShowing;

// Steps gameState.RandomSeed, then (state >> 8) x 2^-24: a float in [0, 1).
float RandomUnit();
// low + (high - low) x RandomUnit(), in 32-bit float.
float RandomRange(float low, float high);
// x x RandomUnit(), in 32-bit float.
float RandomScaled(float x);
