// Faults a player can meet: damaged or unwritable score files, missing
// assets, closing the window, and the window losing focus.
#include <gmock/gmock.h>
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
constexpr int Silence = 64;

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
  std::vector<Screenshot> shots = WatchTitle(game);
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
    ASSERT_TRUE(TypeName(game, "xyz", glyph));
    game.Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !NameEntryShowing(game); })) << "enter did not end name entry";
    ASSERT_TRUE(game.Running()) << game.Stdout();
    if (digits <= 1) continue;
    // Row 1 now reads "01:xyz <score>" on the title screen.
    auto span = FlickerSpan(WatchTitle(game), TableRowBox(1));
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
  EXPECT_LT(game.Sound().Peak(0, 1e9), Silence);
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
  EXPECT_THAT(out, testing::HasSubstr("Kelvaran Runtime Error : "));
  EXPECT_THAT(out, testing::HasSubstr(GetParam()));
  // The fatal end still closes the audio device: OpenAL has nothing to report.
  EXPECT_THAT(game.Stderr(), testing::Not(testing::HasSubstr("AL lib")));
}

INSTANTIATE_TEST_SUITE_P(Images, MissingImage, testing::Values("tmk_pixbloxis2.png", "birds.png", "back.png"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// The window taken away by X while a complete name is typed: the name is
// saved as a close request saves it, and the program ends with one line of
// its own instead of an X error report.
class WindowTakenAway : public testing::TestWithParam<bool> {};

TEST_P(WindowTakenAway, SavesATypedNameAndEndsWithALine) {
  const bool connection = GetParam();
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  int glyph = GameGlyphWidth(game.DataDir());
  // A game that scores (a game without a run enters no table).
  bool scored = false;
  for (int round = 0; round < 6 && !scored; ++round) {
    game.Key("space");
    ASSERT_TRUE(PlayUntilGameOver(game, true)) << "the game did not end";
    scored = ScoreDigits(game.Shot(), glyph) > 1;
    if (!scored) {
      ASSERT_TRUE(TypeName(game, "zzz", glyph));
      game.Key("Return");
      ASSERT_TRUE(WaitUntil([&] { return !NameEntryShowing(game); }));
    }
  }
  ASSERT_TRUE(scored) << "no game scored a run";
  ASSERT_TRUE(TypeName(game, "wxy", glyph)) << "the name does not show as typed";
  if (connection) {
    game.KillConnection();
  } else {
    game.DestroyWindow();
  }
  EXPECT_EQ(game.WaitExit(), 0);
  EXPECT_THAT(ReadFile(game.DataDir() / "score_names.dat"), testing::HasSubstr("wxy"));
  std::string err = game.Stderr();
  EXPECT_THAT(err, testing::HasSubstr(connection ? "the connection to the display was lost"
                                                 : "the window was destroyed by another program"));
  EXPECT_THAT(err, testing::HasSubstr("; the game closes as on a close request\n"));
  EXPECT_THAT(err, testing::Not(testing::HasSubstr("X Error")));
  EXPECT_THAT(err, testing::Not(testing::HasSubstr("X connection")));
  EXPECT_THAT(err, testing::Not(testing::HasSubstr("XIO")));
}

INSTANTIATE_TEST_SUITE_P(X, WindowTakenAway, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ConnectionLost" : "WindowDestroyed");
                         });

TEST(Faults, FocusLossPausesTheGameAndFocusReturnResumesIt) {
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  // Times are read off the recording itself (it starts with the audio device).
  auto since = [&] { return game.Sound().Seconds(); };
  BoardReader reader;
  ASSERT_TRUE(reader.Load(game.DataDir()));
  auto row = [&] { return FindLonePiece(reader, game.Shot()).bottomRow; };
  game.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return row() >= 1; })) << "no piece fell";

  // Paused: the piece stays in its row over more than two fall periods (a
  // row every 7 updates at 12 a second). The first look may straddle the
  // moment the game hears of the focus loss; the next ones do not.
  game.FocusAway();
  const double twoFalls = 2 * 7 / 12.0 + 0.2;
  int rowPaused = -1;
  double pausedFrom = 0;
  for (int look = 0; look < 5 && rowPaused < 0; ++look) {
    double at = since();
    int first = row();
    SleepSeconds(twoFalls);
    if (row() == first) rowPaused = first, pausedFrom = at;
  }
  ASSERT_GE(rowPaused, 0) << "the piece went on falling while unfocused";
  Box sign{OriginX + 60, OriginY + 200, 72, 16};
  EXPECT_GT(WhiteCount(game.Shot(), sign), 60) << "the paused sign shows while unfocused";
  // The fall period that was under way when the pause began has ended by now.
  Recording heard = game.Sound();
  EXPECT_LT(heard.Peak(pausedFrom + 7 / 12.0, since() - 0.1), Silence) << "sound went on while unfocused";

  game.FocusBack();
  EXPECT_TRUE(WaitUntil([&] { return row() > rowPaused; })) << "the game did not resume";
  EXPECT_EQ(WhiteCount(game.Shot(), sign), 0) << "the sign goes with the focus's return";
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
