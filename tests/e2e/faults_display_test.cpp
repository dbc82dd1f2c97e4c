// Faults a player can meet: damaged or unwritable score files, missing
// assets, closing the window, and the window losing focus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "tests/e2e/support/play.h"
#include "tests/e2e/support/player.h"
#include "tests/e2e/support/senses.h"

namespace e2e {
namespace {

// The mixer's dither leaves a least significant bit or two in silence.
constexpr int kSilence = 64;

struct ScoreFiles {
  const char* name;
  std::string names;   // contents of score_names.dat ("-" = no file)
  std::string scores;  // contents of score_data.dat
  int rowOneGlyphs;    // expected width of table row 1, in glyphs
};

std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string(1, c) + '\0';
  return out;
}

std::string RandomBytes(size_t n) {
  std::mt19937 random(7);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(random());
  return out;
}

class DamagedScores : public testing::TestWithParam<ScoreFiles> {};

TEST_P(DamagedScores, StillStartWithWhatCanBeRead) {
  const ScoreFiles& files = GetParam();
  GameRun game;
  fs::remove(game.DataDir() / "score_names.dat");
  fs::remove(game.DataDir() / "score_data.dat");
  if (files.names != "-") WriteFile(game.DataDir() / "score_names.dat", files.names);
  if (files.scores != "-") WriteFile(game.DataDir() / "score_data.dat", files.scores);
  game.Start();
  ASSERT_TRUE(game.WaitForWindow(40)) << game.Stdout();
  std::vector<Screenshot> shots;
  for (int i = 0; i < 8; ++i) {
    shots.push_back(game.Shot());
    SleepSeconds(0.1);
  }
  EXPECT_GT(WhiteCount(shots[0], TitleNameBox()) + WhiteCount(shots[4], TitleNameBox()), 40);
  if (files.rowOneGlyphs > 0) {
    int glyph = GameGlyphWidth(game.DataDir());
    auto span = FlickerSpan(shots, TableRowBox(1));
    EXPECT_NEAR(span.second - span.first + 1, files.rowOneGlyphs * glyph, 1.5 * glyph);
  }
  ASSERT_TRUE(game.Running());
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedScores,
    testing::Values(ScoreFiles{"Missing", "-", "-", 5},                                  // "01: 0"
                    ScoreFiles{"RandomBytes", RandomBytes(300), RandomBytes(300), 0},
                    ScoreFiles{"Utf16", Utf16Le("abc"), Utf16Le("00500"), 10},        // "01:abc 500"
                    ScoreFiles{"Huge", std::string(24 << 20, 'z'), std::string(24 << 20, '9'), 0}),
    [](const testing::TestParamInfo<ScoreFiles>& info) { return info.param.name; });

// Scores cannot be written: the files are in the way (a folder stands where
// each file should be; permissions alone do not stop the root user). The
// game plays on and keeps the entry in memory.
TEST(Faults, UnwritableScoreFilesKeepTheEntryInMemory) {
  GameRun game;
  fs::remove(game.DataDir() / "score_names.dat");
  fs::remove(game.DataDir() / "score_data.dat");
  if (geteuid() == 0) {
    fs::create_directory(game.DataDir() / "score_names.dat");
    fs::create_directory(game.DataDir() / "score_data.dat");
  } else {
    chmod(game.DataDir().c_str(), 0555);
  }
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  int glyph = GameGlyphWidth(game.DataDir());
  for (int round = 0; round < 8; ++round) {
    game.Key("space");
    ASSERT_TRUE(PlayUntilGameOver(game, true));
    int digits = ScoreDigits(game.Shot(), glyph);
    game.Type("xyz");
    game.Key("Return");
    SleepSeconds(0.6);
    ASSERT_TRUE(game.Running()) << game.Stdout();
    if (digits <= 1) continue;
    // Row 1 now reads "01:xyz <score>" on the title screen.
    std::vector<Screenshot> shots;
    for (int i = 0; i < 8; ++i) {
      shots.push_back(game.Shot());
      SleepSeconds(0.1);
    }
    auto span = FlickerSpan(shots, TableRowBox(1));
    EXPECT_NEAR(span.second - span.first + 1, (4 + 3 + digits) * glyph, 1.5 * glyph);
    break;
  }
  EXPECT_TRUE(fs::is_directory(game.DataDir() / "score_names.dat") || geteuid() != 0);
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

TEST(Faults, MissingSoundsLeaveTheGameSilentButPlayable) {
  GameRun game;
  for (const char* name : {"summ.wav", "put.wav", "remix.wav", "gameover.wav", "bonus.wav"})
    fs::remove(game.DataDir() / name);
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  game.Key("space");
  game.Key("space");
  ASSERT_TRUE(PlayUntilGameOver(game, false));
  ASSERT_TRUE(game.Running());
  EXPECT_LT(game.Sound().Peak(0, 1e9), kSilence);
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

class MissingImage : public testing::TestWithParam<const char*> {};

TEST_P(MissingImage, EndsWithAFatalReportNamingIt) {
  GameRun game;
  fs::remove(game.DataDir() / GetParam());
  game.Start();
  EXPECT_EQ(game.WaitExit(20), 255);
  std::string out = game.Stdout();
  EXPECT_NE(out.find("Kelvaran Runtime Error : "), std::string::npos) << out;
  EXPECT_NE(out.find(GetParam()), std::string::npos) << out;
  // The fatal end still closes the audio device: OpenAL has nothing to report.
  EXPECT_EQ(game.Stderr().find("AL lib"), std::string::npos) << game.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Images, MissingImage, testing::Values("tmk_pixbloxis2.png", "birds.png", "back.png"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

TEST(Faults, FocusLossPausesTheGameAndFocusReturnResumesIt) {
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  auto opened = std::chrono::steady_clock::now();
  BoardReader reader;
  ASSERT_TRUE(reader.Load(game.DataDir()));
  game.Key("space");
  SleepSeconds(1.5);
  game.FocusAway();
  SleepSeconds(0.4);
  double pausedAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
  int rowPaused = FindLonePiece(reader, game.Shot()).bottomRow;
  SleepSeconds(2.0);
  EXPECT_EQ(FindLonePiece(reader, game.Shot()).bottomRow, rowPaused) << "the piece fell while unfocused";
  Recording heard = game.Sound();
  EXPECT_LT(heard.Peak(pausedAt + 0.3, pausedAt + 1.7), kSilence) << "sound went on while unfocused";

  game.FocusBack();
  SleepSeconds(1.5);
  EXPECT_GT(FindLonePiece(reader, game.Shot()).bottomRow, rowPaused) << "the game did not resume";
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
