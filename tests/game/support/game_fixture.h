// Fixtures for the game's tests: a fresh game state on a checked heap, a
// host whose data folder is a temporary directory, boards written as text,
// and typed keys and characters through the real input device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/game_host.h"
#include "tests/support/heap_fixture.h"
#include "tests/support/temp_folder.h"

class c_MyApp;

namespace gametest {

// A window-less host whose "kelvaran://data/" folder is dataFolder; every
// other path is left as it is. The base host answers file reads through
// OpenMappedFile, so the game's reads and writes land in that folder.
class FolderHost : public QzGame {
 public:
  std::string dataFolder;  // no trailing slash
  std::string userFolder;  // the per-user data folder, ending in "/"; empty: none
  int32_t millis = 0;      // the clock: moves only when a test moves it
  String MapPath(const String& path) override;
  String UserDataFolder() override { return String::FromUtf8(userFolder); }
  int32_t ElapsedMillis() override { return millis; }
  // Decodes sound files as the desktop host does, so tests can load the
  // game's real sounds into a real audio device.
  void* ReadSoundData(const String& path, int32_t* length, int32_t* channels, int32_t* format,
                      int32_t* hertz) override;
};

// The process's one FolderHost (made on first use; it becomes currentHost).
FolderHost& TheFolderHost();

using twtest::ReadFile;
using twtest::WriteFile;

// Every test starts from the state the program has after start-up, with the
// data folder an empty temporary directory, an input device installed and a
// c_MyApp registered (app), and ends with the collector's heap check.
class GameTest : public twtest::HeapTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Re-runs the start-up state with whatever files the data folder holds.
  void Restart();

  // Rows of the board from the top, six characters each: '.' empty, '1'..'6'
  // a kind. Fewer than 13 rows fill the bottom of the board; the rows above
  // are empty.
  static void SetBoard(const std::vector<std::string>& rows);
  // The 13 playfield rows in the same notation.
  static std::vector<std::string> BoardText();
  // True when the guard column and guard row still read 0 everywhere.
  static bool GuardsEmpty();

  static void PressKey(int32_t code);
  static void ReleaseKey(int32_t code);
  static void TypeChar(int32_t code);
  // One update as the delegate runs it: OnAppUpdate, then hits cleared.
  void Update();

  std::unique_ptr<twtest::TempFolder> dataFolder;
  std::string dataDir;  // dataFolder's path
  c_MyApp* app = nullptr;
};

}  // namespace gametest
