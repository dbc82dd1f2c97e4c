// An installed game to test: a fresh prefix filled by `cmake --install` from
// the build folder, or the portable archive made by cpack
// (package_suite.h) and unpacked. Both leave the same tree under their root:
//   bin/tumblewick                      the launcher
//   lib/tumblewick/tumblewick           the program
//   lib/tumblewick/data/                its pictures and sounds (and scores)
//   share/applications, share/icons/hicolor, share/metainfo
#pragma once

#include <filesystem>
#include <string>

#include "tests/e2e/support/player.h"
#include "tests/support/temp_folder.h"

namespace installtest {

namespace fs = std::filesystem;

extern const char* const AppId;

using twtest::TempFolder;

// Runs a command line (no shell); its output goes into *output. True when it
// ended with status 0.
bool RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// An environment variable the build sets for the tests (TW_CMAKE, TW_CPACK),
// or fallback when it is unset or empty.
std::string Environment(const char* name, const char* fallback);
// The build folder under test (TW_BUILD_DIR; the working folder without it).
fs::path BuildDir();

// `cmake --install` of the build folder into prefix. False, with the reason in
// *output, when the install fails.
bool InstallInto(const fs::path& prefix, std::string* output);

// Unpacks the archive into folder; the root of the unpacked tree, or empty.
fs::path Unpack(const fs::path& archive, const fs::path& folder, std::string* output);

// Starts the game at root through its launcher from another working folder,
// checks the title screen, plays a short game that scores, types a name,
// checks the score files beside the program and closes the window: status 0
// and no complaint from the libraries. Reports through gtest.
void PlayInstalledGame(const fs::path& root);
// The same from the started game on: the score files must appear in
// scoreFolder.
void PlayAndKeepScore(e2e::GameRun& game, const fs::path& scoreFolder);

// Folder names a player may install into: plain, with a character outside
// the basic plane, and with bytes that are not UTF-8.
struct FolderName {
  const char* name;
  std::string bytes;
};
extern const FolderName FolderNames[3];

}  // namespace installtest
