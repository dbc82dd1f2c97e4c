// Scripted games in the real window: a small player that reads the board and
// works the real controls (keyboard taps or holds, or a pad), plays a number
// of pieces with care, lets the stack grow to the top and enters a name, and
// keeps a hash and a state text of every frame from the first one after the
// game's start. The replays' suites record games with it and play them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/support/window_game.h"

namespace gametest {

enum class Hands { KeyTaps, KeyHolds, Pad };

struct Script {
  const char* name;
  Hands hands;
  int32_t carefulPieces;         // pieces placed where they make runs
  int32_t startingMatchCount;    // runs carried over from earlier games
  bool pauseAndHelp;             // a pause and the help card mid-game
  bool stall;                    // a stalled loop: several updates in one pass
  std::string nameKeys;          // typed for the name ('\b' a backspace)
  bool nameInNextGame;           // the last character and enter come in the next game
  int32_t longPausePasses = 0;   // a pause of this many passes after the first piece
  int32_t nameWaitPasses = 0;    // passes after the game over before the name is typed
};

struct PlayedGame {
  // From the first frame after the start: one hash and one state text per
  // frame, up to the frame before the name was accepted.
  std::vector<uint64_t> hashes;
  std::vector<std::string> states;
  int32_t finalScore = 0;
  std::string finalBoard;  // BoardText of the game's last frame, rows joined by '/'
};

// FNV-1a over a frame's pixels.
uint64_t FrameHash(const std::vector<uint32_t>& frame);
// The game's state as one line: the board, then each value play decides
// (EachPlayedValue, game_state.h) as " name value".
std::string StateText();

// The program's start again (the game's state, then OnAppCreate), with the
// data folder's files as they are.
void RestartProgram();
// The high-score table's files in game's data folder (names, scores,
// replay), as one text; and the same files removed.
std::string TableBytes(const WindowGame& game);
void RemoveTable(const WindowGame& game);

// Plays the script from the title screen (which the game must show, with no
// name pending) to the name's acceptance. The table's files are written by
// the game as usual.
PlayedGame PlayScript(WindowGame& game, const Script& script);

}  // namespace gametest
