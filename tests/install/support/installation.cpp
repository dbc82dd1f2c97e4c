#include "tests/install/support/installation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/e2e/support/play.h"
#include "tests/e2e/support/senses.h"

namespace installtest {

using e2e::Capture;

const char* const AppId = "org.tumblewick.Tumblewick";

const FolderName FolderNames[3] = {
    {"Plain", "Games"},
    {"Emoji", "Games \xF0\x9F\x8E\xAE"},       // U+1F3AE, outside the basic plane
    {"NotUtf8", "Spiele f\xFCr \xFF\xFE"},  // Latin-1 and stray bytes
};

std::string Environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

fs::path BuildDir() { return Environment("TW_BUILD_DIR", "."); }

bool RunCommand(const std::vector<std::string>& argv, std::string* output) {
  int status = -1;
  std::string out = Capture(argv, &status, true);
  if (output) *output = out;
  return status == 0;
}

bool InstallInto(const fs::path& prefix, std::string* output) {
  return RunCommand({Environment("TW_CMAKE", "cmake"), "--install", BuildDir().string(), "--prefix",
                     prefix.string()},
                    output);
}

fs::path Unpack(const fs::path& archive, const fs::path& folder, std::string* output) {
  fs::create_directories(folder);
  if (!RunCommand({"tar", "-xzf", archive.string(), "-C", folder.string()}, output)) return {};
  std::string name = archive.filename().string();
  return folder / name.substr(0, name.size() - std::string(".tar.gz").size());
}

void PlayInstalledGame(const fs::path& root) {
  const fs::path program = root / "lib" / "tumblewick" / "tumblewick";
  const fs::path data = program.parent_path() / "data";
  ASSERT_TRUE(fs::is_regular_file(program)) << program;
  e2e::GameRun game(root / "bin" / "tumblewick", data);
  game.Start();
  PlayAndKeepScore(game, data);
  // The scores are kept beside the installed program, not where it was started.
  EXPECT_FALSE(fs::exists(game.Dir() / "score_names.dat"));
}

void PlayAndKeepScore(e2e::GameRun& game, const fs::path& scoreFolder) {
  const fs::path data = game.DataDir();
  ASSERT_TRUE(game.WaitForWindow()) << game.Stdout();

  // The title screen: "Tumblewick" in white, from the installed pictures.
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::WhiteCount(game.Shot(), e2e::TitleNameBox()) > 40; }, 20))
      << "the title never showed";

  e2e::BoardReader reader;
  ASSERT_TRUE(reader.Load(data));
  const int glyph = e2e::GameGlyphWidth(data);
  // The player lays a run, but a program slowed down (by a sanitizer, on a
  // busy machine) can take a key late, and the pieces (which depend on how
  // long the title showed) may not bring the run's kind before the parking
  // columns fill: that round scores nothing and rightly saves nothing, so
  // another is played.
  bool scored = false;
  for (int round = 0; round < 4 && !scored; ++round) {
    ASSERT_TRUE(e2e::PlayScoredGame(game, reader)) << "no piece showed, or the game did not end";
    scored = e2e::ScoreDigits(game.Shot(), glyph) > 1;
    ASSERT_TRUE(e2e::TypeName(game, "abc", glyph)) << "the name does not show as typed";
    game.Key("Return");
    if (!scored) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::NameEntryShowing(game); })) << "enter did not end name entry";
    }
  }
  ASSERT_TRUE(scored) << "no round scored";
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::ReadScoreFiles(scoreFolder).names == "abc"; }))
      << "the name was not saved in " << scoreFolder;

  const auto [names, scores] = e2e::ReadScoreFiles(scoreFolder);
  EXPECT_EQ(names, "abc");
  ASSERT_EQ(scores.size(), 5u) << scores;
  EXPECT_GE(std::atoi(scores.c_str()), 100) << scores;

  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
  EXPECT_EQ(game.Stdout(), "");
  EXPECT_EQ(game.Stderr(), "") << "the libraries complained at the end";
}

}  // namespace installtest
