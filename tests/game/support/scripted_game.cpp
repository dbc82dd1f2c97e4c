/*
 * Plays whole games from a script in the real window, through keys or a fake gamepad, and records
 * what the game showed and held on the way. Play starts a game from the title, places pieces until
 * the board is full, then enters the name. The first pieces go where ChooseMove finds the most
 * runs; later ones simply drop, so the game ends. Input takes effect only in a pass, so each
 * action sets keys or buttons and then calls Pass, which also stores states and frame hashes while
 * recording is on.
 */
#include "tests/game/support/scripted_game.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "framework/app.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/start_up.h"
#include "tests/game/support/game_fixture.h"

namespace gametest {

namespace {

// More passes than any scripted game needs: a game that runs past them is
// stuck.
constexpr int PassLimit = 6000;

struct Kinds {
  int32_t top, middle, bottom;
};

// One turn sends the top kind to the bottom: 1, 2, 3 from the top becomes 2, 3, 1. Three turns
// restore the piece, so ChooseMove tries only 0 to 2.
Kinds Cycled(Kinds k, int times) {
  for (int i = 0; i < times; ++i) k = Kinds{k.middle, k.bottom, k.top};
  return k;
}

using Grid = std::vector<std::vector<int32_t>>;  // [column][row]

// A copy of the playfield without its guards, so trial placements never touch the live board.
Grid CurrentGrid() {
  Grid g(BoardColumns, std::vector<int32_t>(BoardRows));
  for (int32_t c = 0; c < BoardColumns; ++c)
    for (int32_t r = 0; r < BoardRows; ++r) g[c][r] = gameState.board[c][r];
  return g;
}

int32_t At(const Grid& g, int32_t c, int32_t r) {
  // Cells off the board read as empty, which lets the run search look past the edges.
  if (c < 0 || c >= BoardColumns || r < 0 || r >= BoardRows) return 0;
  return g[c][r];
}

// Runs of three through a cell of the new piece (column c, rows top..bottom).
int RunsThrough(const Grid& g, int32_t column, int32_t bottom) {
  // Half of the eight directions, so a run is found from one end only and counted once. Four equal
  // cells in line count as two runs.
  const int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  int runs = 0;
  for (int32_t c = 0; c < BoardColumns; ++c) {
    for (int32_t r = 0; r < BoardRows; ++r) {
      for (const auto& d : directions) {
        int32_t kind = At(g, c, r);
        if (kind == 0 || At(g, c + d[0], r + d[1]) != kind || At(g, c + 2 * d[0], r + 2 * d[1]) != kind)
          continue;
        bool touchesPiece = false;
        for (int i = 0; i < 3; ++i)
          touchesPiece = touchesPiece || (c + i * d[0] == column && r + i * d[1] <= bottom &&
                                          r + i * d[1] >= bottom - 2);
        if (touchesPiece) ++runs;
      }
    }
  }
  return runs;
}

// The defaults are what ChooseMove returns when every column is blocked at the top.
struct Move {
  int32_t column = 3;
  int cycles = 0;
};

// The column and turn that make the most runs, low on the board.
Move ChooseMove() {
  Grid now = CurrentGrid();
  Move best;
  int bestValue = -100000;
  for (int cycles = 0; cycles < 3; ++cycles) {
    Kinds k =
        Cycled(Kinds{gameState.pieceTop, gameState.pieceMiddle, gameState.pieceBottom}, cycles);
    for (int32_t column = 0; column < BoardColumns; ++column) {
      if (At(now, column, 0) != 0 || At(now, column, 1) != 0) continue;
      // Slides down to the last empty row before the first filled cell: 12 on an empty column, 1
      // when row 2 is already filled.
      int32_t land = 1;
      while (land + 1 < BoardRows && At(now, column, land + 1) == 0) ++land;
      Grid g = now;
      g[column][land] = k.bottom;
      g[column][land - 1] = k.middle;
      // Landing at row 1 leaves the top cell above the board, where the grid has no row for it.
      if (land >= 2) g[column][land - 2] = k.top;
      // A run outweighs any depth: one run at row 10 in column 2 scores 100 + 10 - 1 = 109, while
      // no run at row 12 in column 3 scores 12.
      int value = 100 * RunsThrough(g, column, land) + land - (column == 3 ? 0 : 1);
      // Landings in rows 1 and 2 risk ending the game, so even with one run, row 2 scores below
      // any landing lower down.
      if (land < 3) value -= 1000;
      // Strictly greater, so a tie keeps the earlier candidate: fewer turns first, then the column
      // further left.
      if (value > bestValue) {
        bestValue = value;
        best = Move{column, cycles};
      }
    }
  }
  return best;
}

// Both events come before the next pass, so the game must notice a key that is already up again;
// several taps can share one update.
void Tap(WindowGame& game, int key) {
  game.Key(key, true);
  game.Key(key, false);
}

// Plays one script once: its flags, pass count and recording are never reset. It keeps references,
// so the game and script must outlive it.
class Player {
 public:
  Player(WindowGame& game, const Script& script) : game_(game), script_(script) {}

  PlayedGame Play() {
    if (script_.hands == Hands::Pad) game_.clock.ConnectGamepad(0, true);
    for (int i = 0; i < 3; ++i) game_.Pass();
    EXPECT_TRUE(gameState.inTitle && !gameState.enteringName) << script_.name;
    if (script_.startingMatchCount >= 0) gameState.matchCount = script_.startingMatchCount;
    if (script_.hands == Hands::Pad) {
      Pad().buttons[GLFW_GAMEPAD_BUTTON_START] = GLFW_PRESS;
      game_.Pass();
      Pad().buttons[GLFW_GAMEPAD_BUTTON_START] = GLFW_RELEASE;
    } else {
      Tap(game_, GLFW_KEY_SPACE);
      game_.Pass();
    }
    EXPECT_FALSE(gameState.inTitle) << script_.name;
    // Set only once play has begun, so the title passes and the pass that starts the game are not
    // recorded.
    recording_ = true;
    int placed = 0;
    while (!gameState.inTitle && Within()) {
      if (placed == 1 && script_.longPausePasses > 0 && !longPaused_) LongPause();
      if (placed == 2 && script_.pauseAndHelp && !pausedOnce_) PauseAndHelp();
      if (placed == 3 && script_.stall && !stalled_) Stall();
      bool careful = placed < script_.carefulPieces;
      // After the careful pieces, each one drops in the column it appeared in, which fills up and
      // ends the game.
      PlacePiece(careful ? ChooseMove() : Move{gameState.pieceColumn, 0});
      ++placed;
    }
    ReleaseAll();
    EXPECT_TRUE(gameState.inTitle && gameState.enteringName) << script_.name << ": the game ended";
    // Let the last board settle before typing.
    for (int i = 0; i < 4 + script_.nameWaitPasses; ++i) Pass();
    EnterName();
    EXPECT_FALSE(gameState.enteringName) << script_.name;
    for (int i = 0; i < 2; ++i) game_.Pass();
    return played_;
  }

 private:
  // One budget shared by the loops in Play and PlacePiece. Each check uses one unit, so passes
  // spent pausing or typing are not counted.
  bool Within() { return ++passesUsed_ < PassLimit; }

  void Pass() {
    if (!recording_) {
      game_.Pass();
      return;
    }
    // Read before the pass, because the pass itself may finish the name; that last pass is still
    // recorded.
    bool naming = gameState.inTitle && gameState.enteringName;
    std::vector<uint32_t> frame = game_.CapturedPass([this] {
      played_.states.push_back(StateText());
      played_.finalScore = gameState.score;
    });
    played_.hashes.push_back(FrameHash(frame));
    // The game's recording ends with its name.
    if (naming && !gameState.enteringName) recording_ = false;
  }

  QzGamepadState& Pad() { return game_.clock.gamepads[0].state; }

  // A pad is read as a state, not as events: one pass must see the button down and another must
  // see it up, or two presses in a row would look like one hold.
  void PadPress(int button) {
    Pad().buttons[button] = GLFW_PRESS;
    Pass();
    Pad().buttons[button] = GLFW_RELEASE;
    Pass();
  }

  void Hold(int key, bool down) {
    if (script_.hands == Hands::Pad) {
      int button = key == GLFW_KEY_DOWN ? GLFW_GAMEPAD_BUTTON_DPAD_DOWN
                   : key == GLFW_KEY_LEFT ? GLFW_GAMEPAD_BUTTON_DPAD_LEFT
                                          : GLFW_GAMEPAD_BUTTON_DPAD_RIGHT;
      Pad().buttons[button] = down ? GLFW_PRESS : GLFW_RELEASE;
    } else {
      game_.Key(key, down);
    }
  }

  void ReleaseAll() {
    for (int key : {GLFW_KEY_DOWN, GLFW_KEY_LEFT, GLFW_KEY_RIGHT}) Hold(key, false);
    if (script_.hands == Hands::Pad) Pad().axes[GLFW_GAMEPAD_AXIS_LEFT_X] = 0;
  }

  void Cycle() {
    if (script_.hands == Hands::Pad) {
      PadPress(GLFW_GAMEPAD_BUTTON_A);
    } else {
      Tap(game_, GLFW_KEY_SPACE);
      Pass();
    }
  }

  // Shifts towards the column: taps (several in one update), held keys, or
  // the pad's stick pushed and let go.
  void Shift(int32_t column) {
    // Signed distance: from column 3 to column 1 gives -2, two steps left. The column reached is
    // not checked, so a blocked piece just lands elsewhere.
    int32_t steps = column - gameState.pieceColumn;
    int key = steps < 0 ? GLFW_KEY_LEFT : GLFW_KEY_RIGHT;
    int32_t count = steps < 0 ? -steps : steps;
    if (count == 0) return;
    switch (script_.hands) {
      case Hands::KeyTaps:
        for (int32_t i = 0; i < count; ++i) Tap(game_, key);
        Pass();
        break;
      case Hands::KeyHolds:
        Hold(key, true);
        for (int32_t i = 0; i < count; ++i) Pass();
        Hold(key, false);
        break;
      case Hands::Pad:
        for (int32_t i = 0; i < count; ++i) {
          Pad().axes[GLFW_GAMEPAD_AXIS_LEFT_X] = steps < 0 ? -0.9f : 0.9f;
          Pass();
          // The stick returns to the centre for a pass, so each push counts as a separate shift.
          Pad().axes[GLFW_GAMEPAD_AXIS_LEFT_X] = 0;
          Pass();
        }
        break;
    }
  }

  // Turns and shifts the piece, then drops it until it lands.
  void PlacePiece(const Move& move) {
    for (int i = 0; i < move.cycles && !gameState.inTitle; ++i) Cycle();
    if (!gameState.inTitle) Shift(move.column);
    Hold(GLFW_KEY_DOWN, true);
    int32_t row = gameState.pieceRow;
    // The row only grows while the piece falls; a smaller row means it has landed and the next
    // piece has appeared at the top.
    while (!gameState.inTitle && gameState.pieceRow >= row && Within()) {
      row = gameState.pieceRow;
      Pass();
    }
    Hold(GLFW_KEY_DOWN, false);
  }

  void PauseAndHelp() {
    pausedOnce_ = true;
    Tap(game_, GLFW_KEY_ESCAPE);
    for (int i = 0; i < 20; ++i) Pass();
    EXPECT_TRUE(gameState.controls.paused) << script_.name;
    Tap(game_, GLFW_KEY_ESCAPE);
    Pass();
    Tap(game_, GLFW_KEY_F1);
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_TRUE(gameState.controls.helpShown) << script_.name;
    Tap(game_, GLFW_KEY_X);
    Pass();
    EXPECT_FALSE(gameState.controls.helpShown || gameState.controls.paused) << script_.name;
  }

  void LongPause() {
    longPaused_ = true;
    Tap(game_, GLFW_KEY_ESCAPE);
    for (int i = 0; i < script_.longPausePasses; ++i) Pass();
    EXPECT_TRUE(gameState.controls.paused) << script_.name;
    Tap(game_, GLFW_KEY_ESCAPE);
    Pass();
  }

  // The loop stalls for a third of a second: the next pass catches up with
  // several updates.
  void Stall() {
    stalled_ = true;
    // Moves the clock without running a pass, so the whole gap falls on the next one.
    game_.clock.now += 0.3;
    Pass();
  }

  void TypeName(const std::string& keys) {
    for (char c : keys) {
      if (c == '\b') {
        Tap(game_, GLFW_KEY_BACKSPACE);
      } else if (c == '\n') {
        Tap(game_, GLFW_KEY_ENTER);
      } else {
        // The cast keeps bytes above 127 from turning into negative character codes.
        game_.Character(static_cast<unsigned char>(c));
      }
      Pass();
    }
  }

  // By pad: up to each character from the alphabet's start, A takes it.
  void PadName(const std::string& keys) {
    for (char c : keys) {
      const char* at = std::strchr(NameAlphabet, c);
      ASSERT_NE(at, nullptr);
      // No character is chosen at first, so index 0 takes one press and index 2 takes three.
      // Counting from the start each time relies on A clearing the choice.
      for (long i = 0; i <= at - NameAlphabet; ++i) PadPress(GLFW_GAMEPAD_BUTTON_DPAD_UP);
      PadPress(GLFW_GAMEPAD_BUTTON_A);
    }
    PadPress(GLFW_GAMEPAD_BUTTON_START);
  }

  void EnterName() {
    if (script_.hands == Hands::Pad) {
      PadName(script_.nameKeys);
      return;
    }
    if (!script_.nameInNextGame) {
      TypeName(script_.nameKeys + "\n");
      return;
    }
    // The next game starts with the name still short; its last character
    // and enter come while it is played.
    const std::string& keys = script_.nameKeys;
    // For "abc" this types "ab", starts the next game with space, then sends "c" and enter. The
    // name must have at least one character.
    TypeName(keys.substr(0, keys.size() - 1));
    Tap(game_, GLFW_KEY_SPACE);
    Pass();
    EXPECT_FALSE(gameState.inTitle) << script_.name;
    // Pass stops recording only when a name is finished on the title, so here it has to be stopped
    // by hand.
    recording_ = false;
    TypeName(keys.substr(keys.size() - 1) + "\n");
  }

  WindowGame& game_;
  const Script& script_;
  PlayedGame played_;
  bool recording_ = false;
  bool pausedOnce_ = false;
  bool longPaused_ = false;
  bool stalled_ = false;
  int passesUsed_ = 0;
};

}  // namespace

uint64_t FrameHash(const std::vector<uint32_t>& frame) {
  uint64_t hash = 1469598103934665603ull;
  for (uint32_t pixel : frame) {
    // Takes the four bytes by shifting, lowest first, so the hash does not depend on the machine's
    // byte order. Unsigned overflow simply wraps.
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((pixel >> (8 * i)) & 255)) * 1099511628211ull;
  }
  return hash;
}

// The board comes first, as 13 rows of six digits and a slash. PlayScript relies on that fixed
// length, 7 * 13 = 91 characters, to cut the final board out.
std::string StateText() {
  std::ostringstream out;
  for (int32_t r = 0; r < BoardRows; ++r) {
    for (int32_t c = 0; c < BoardColumns; ++c) out << gameState.board[c][r];
    out << '/';
  }
  EachPlayedValue(gameState, [&out](const char* name, const auto& value) {
    out << ' ' << name << ' ';
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, String>) {
      out << '\'' << value.ToUtf8() << '\'';
    } else {
      out << value;
    }
  });
  return out.str();
}

namespace {
const char* const TableFiles[] = {"score_names.dat", "score_data.dat", "score_replay.dat"};
}  // namespace

// Resets the game state and runs the app's creation step again in the same process, keeping the
// window and the app object.
void RestartProgram() {
  InitGameState();
  appInstance->OnAppCreate();
}

std::string TableBytes(const WindowGame& game) {
  std::string all;
  // The separator keeps bytes that move from one file to the next from going unnoticed in a
  // comparison.
  for (const char* name : TableFiles) all += ReadFile(game.DataPath(name)) + "|";
  return all;
}

void RemoveTable(const WindowGame& game) {
  // The result is ignored, so a file that does not exist is no error.
  for (const char* name : TableFiles) std::remove(game.DataPath(name).c_str());
}

PlayedGame PlayScript(WindowGame& game, const Script& script) {
  PlayedGame played = Player(game, script).Play();
  if (!played.states.empty()) played.finalBoard = played.states.back().substr(0, 7 * BoardRows);
  return played;
}

}  // namespace gametest
