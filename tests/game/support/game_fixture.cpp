/*
 * Runs the game without a window, on one process-wide host whose data folder and clock belong to
 * the current test. SetUp points that host at an empty temporary folder before Restart builds the
 * game state, input device and app, since start-up reads from the folder. Tests then write a board
 * as text, send key events to the installed device and call Update to let the app act on them.
 */
#include "tests/game/support/game_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/app.h"
#include "framework/input.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "game/my_app.h"
#include "game/playfield.h"
#include "decode/sound_decoder.h"

namespace gametest {

String FolderHost::MapPath(const String& path) {
  const String prefix("kelvaran://data/");
  if (!path.HasPrefix(prefix)) return path;
  return String::FromUtf8(dataFolder + "/") + path.SubRange(prefix.UnitCount());
}

void* FolderHost::ReadSoundData(const String& path, int32_t* length, int32_t* channels,
                                int32_t* format, int32_t* hertz) {
  std::FILE* file = OpenMappedFile(path, String("rb"));
  if (!file) return nullptr;
  void* data = DecodeSoundFile(file, SoundFileKindOf(path), length, channels, format, hertz);
  std::fclose(file);
  return data;
}

// Never deleted, so it stays valid until the process ends.
FolderHost& TheFolderHost() {
  static FolderHost* host = new FolderHost();
  return *host;
}

void GameTest::SetUp() {
  HeapTest::SetUp();
  dataFolder = std::make_unique<twtest::TempFolder>("tw-game");
  dataDir = dataFolder->Root();
  // The host outlives each test, so everything a test may have changed on it is reset here.
  TheFolderHost().dataFolder = dataDir;
  TheFolderHost().userFolder.clear();
  TheFolderHost().millis = 0;
  Restart();
}

void GameTest::TearDown() {
  HeapTest::TearDown();
  dataFolder.reset();
}

void GameTest::Restart() {
  TheFolderHost();
  InitFrameworkGlobals();
  InitGameState();
  auto* device = GcNew<c_InputDevice>();
  InstallInputDevice(device);
  app = GcNew<c_MyApp>();
}

void GameTest::SetBoard(const std::vector<std::string>& rows) {
  gameState.board = c_Array2D::CreateGrid(GridColumns, GridRows);
  // Bottom-aligns the text: one row "111..." gives top = 13 - 1 = 12, the last row. More than 13
  // rows would make it negative.
  int32_t top = BoardRows - static_cast<int32_t>(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    for (int32_t c = 0; c < BoardColumns; ++c)
      gameState.board[c][top + static_cast<int32_t>(i)] = rows[i][c] == '.' ? 0 : rows[i][c] - '0';
}

std::vector<std::string> GameTest::BoardText() {
  std::vector<std::string> rows;
  for (int32_t r = 0; r < BoardRows; ++r) {
    std::string row;
    for (int32_t c = 0; c < BoardColumns; ++c) {
      int32_t kind = gameState.board[c][r];
      row += kind == 0 ? '.' : static_cast<char>('0' + kind);
    }
    rows.push_back(row);
  }
  return rows;
}

bool GameTest::GuardsEmpty() {
  // Runs over GridRows, not BoardRows, so the corner shared by both guards is checked.
  for (int32_t r = 0; r < GridRows; ++r)
    if (gameState.board[BoardColumns][r] != 0) return false;
  for (int32_t c = 0; c < GridColumns; ++c)
    if (gameState.board[c][BoardRows] != 0) return false;
  return true;
}

void GameTest::PressKey(int32_t code) {
  inputDevice->ApplyKeyEvent(c_QzGameEvent::EventKeyDown, code);
}

void GameTest::ReleaseKey(int32_t code) {
  inputDevice->ApplyKeyEvent(c_QzGameEvent::EventKeyUp, code);
}

void GameTest::TypeChar(int32_t code) {
  inputDevice->ApplyKeyEvent(c_QzGameEvent::EventCharacter, code);
}

void GameTest::Update() {
  app->OnAppUpdate();
  // Without this a single PressKey would count as a new hit in every later update.
  inputDevice->ClearHits();
}

}  // namespace gametest
