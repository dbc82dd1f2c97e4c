// The browser tests' window on the game: linked into the page only in the
// tests' build (scripts/build-web.sh --testing), never into a player's.
//
// One call, tw_probe_state(), returns the whole observable state as a JSON
// text the page reads with Module.ccall('tw_probe_state', 'string'); the
// tests steer and judge by it (tests/web/support/page.mjs). It only reads:
// nothing here changes the game, the framework or the host, so a test that
// probes between two passes sees exactly what a test that does not would.
// The exceptions, tw_probe_watch_replay (plays a replay) and
// tw_probe_fresh_board (clears the board under a new piece), say so.
//
// The returned pointer is to a buffer of this file's, valid until the next
// call (the page copies it into a JavaScript string at once).
#include <emscripten.h>

#include <string>

#include "framework/sound.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/playback.h"
#include "game/playfield.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "host/web_game.h"

namespace {

void AddQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AddField(std::string& out, const char* name) {
  if (out.size() > 1) out += ',';
  AddQuoted(out, name);
  out += ':';
}

void AddInt(std::string& out, const char* name, int64_t value) {
  AddField(out, name);
  out += std::to_string(value);
}

void AddBool(std::string& out, const char* name, bool value) {
  AddField(out, name);
  out += value ? "true" : "false";
}

void AddValue(std::string& out, const char* name, int32_t value) { AddInt(out, name, value); }
void AddValue(std::string& out, const char* name, uint32_t value) { AddInt(out, name, value); }
void AddValue(std::string& out, const char* name, bool value) { AddBool(out, name, value); }
void AddValue(std::string& out, const char* name, const String& value) {
  AddField(out, name);
  AddQuoted(out, value.ToUtf8());
}

// The playfield, board[column][row] for columns 0..5 and rows 0..12 (the
// guards are left out); an empty list before the first game made a board.
void AddBoard(std::string& out) {
  AddField(out, "board");
  out += '[';
  Array<Array<int32_t>> grid = gameState.board;
  for (int32_t c = 0; c < BoardColumns && c < grid.Length(); ++c) {
    if (c > 0) out += ',';
    out += '[';
    Array<int32_t> cells = grid[c];
    for (int32_t r = 0; r < BoardRows && r < cells.Length(); ++r) {
      if (r > 0) out += ',';
      out += std::to_string(cells[r]);
    }
    out += ']';
  }
  out += ']';
}

// Entries 1..10 of the table as the game holds it now.
void AddTable(std::string& out) {
  AddField(out, "table");
  out += '[';
  for (int32_t i = 1; i <= TableEntries; ++i) {
    if (i > 1) out += ',';
    out += "{\"name\":";
    AddQuoted(out, gameState.tableNames[i].ToUtf8());
    out += ",\"score\":" + std::to_string(gameState.tableScores[i]) + '}';
  }
  out += ']';
}

std::string state;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* tw_probe_state() {
  state = "{";
  AddBoard(state);
  EachPlayedValue(gameState,
                  [](const char* name, const auto& value) { AddValue(state, name, value); });
  AddBool(state, "soundOn", SoundSwitchedOn());
  AddBool(state, "replayShowing", replayShowing);
  AddBool(state, "replayStored", HasStoredReplay());
  AddBool(state, "scoresUnsaved", scoresUnsaved);
  AddBool(state, "started", currentWebHost != nullptr && currentWebHost->started);
  AddBool(state, "suspended", currentWebHost != nullptr && currentWebHost->suspended);
  AddInt(state, "pictureScale", currentWebHost != nullptr ? currentWebHost->pictureScale : 0);
  AddTable(state);
  state += '}';
  return state.c_str();
}

// The one call that acts: plays the replay a text holds (of any version), as
// the attract mode does but without its sign, so that its frames can be
// compared with the recorded game's. The replay's step count, or -1 when the
// text is not a replay.
extern "C" EMSCRIPTEN_KEEPALIVE int tw_probe_watch_replay(const char* text) {
  static Replay watched;
  std::string why;
  if (!DecodeReplay(text, &watched, &why)) return -1;
  StartPlayback(watched, false);
  return static_cast<int>(watched.steps);
}

// The other call that acts: an empty board under a new piece at the top of
// its starting column, so that each of a table's touch cases starts alike.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_probe_fresh_board() {
  gameState.board = c_Array2D::CreateGrid(GridColumns, GridRows);
  NewPiece();
  gameState.pieceColumn = 3;
  gameState.pieceRow = 0;
}
