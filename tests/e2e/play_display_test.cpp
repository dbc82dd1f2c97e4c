// Playing a whole game as a player: the controls, the sounds, game over,
// typing a name, the score files, and the table at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "tests/e2e/support/play.h"
#include "tests/e2e/support/player.h"
#include "tests/e2e/support/senses.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Polls the lone piece until it satisfies `wanted`. Returns the last view
// seen; `seenAt`, when given, gets the time the shot showing it was begun.
PieceView WaitForPiece(GameRun& game, const BoardReader& reader, const std::function<bool(const PieceView&)>& wanted,
                       Clock::time_point* seenAt = nullptr) {
  PieceView view;
  WaitUntil([&] {
    auto at = Clock::now();
    view = FindLonePiece(reader, game.Shot());
    if (seenAt) *seenAt = at;
    return wanted(view);
  });
  return view;
}

// Holds a key until the lone piece satisfies `wanted`; returns the last view.
PieceView HoldUntil(GameRun& game, const BoardReader& reader, const std::string& keysym,
                    const std::function<bool(const PieceView&)>& wanted, Clock::time_point* seenAt = nullptr) {
  game.KeyDown(keysym);
  PieceView view = WaitForPiece(game, reader, wanted, seenAt);
  game.KeyUp(keysym);
  return view;
}

// A fresh game started from the title, its first piece showing. Each test
// gets a piece of its own with the whole board to fall through (it lands
// about eight seconds after it shows).
class FirstPiece : public testing::Test {
 protected:
  void SetUp() override {
    game.Start();
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(reader.Load(game.DataDir()));
    game.Key("space");
    start = WaitForPiece(game, reader, [](const PieceView& v) { return v.column >= 0; });
    ASSERT_GE(start.column, 0) << "no piece after space";
  }
  void TearDown() override {
    game.RequestClose();
    EXPECT_EQ(game.WaitExit(), 0);
  }
  GameRun game;
  BoardReader reader;
  PieceView start;
};

TEST_F(FirstPiece, StartsInTheMiddleAndArrowsShiftIt) {
  EXPECT_EQ(start.column, 3) << "a new piece starts in the middle column";
  PieceView left = HoldUntil(game, reader, "Left", [](const PieceView& v) { return v.column >= 0 && v.column < 3; });
  EXPECT_LT(left.column, 3);
  PieceView right = HoldUntil(game, reader, "Right", [&](const PieceView& v) { return v.column > left.column; });
  EXPECT_GT(right.column, left.column);
}

TEST_F(FirstPiece, SpaceCyclesTheBlocksWithItsSound) {
  PieceView before = WaitForPiece(game, reader, [](const PieceView& v) { return v.kinds.size() == 3; });
  ASSERT_EQ(before.kinds.size(), 3u);
  // The blocks move up one place and the top one wraps to the bottom.
  const std::vector<int> cycled = {before.kinds[1], before.kinds[2], before.kinds[0]};
  // Times in the recording are read off the recording itself: it starts
  // when the audio device opens, some unknown while before the window shows.
  double cycledAt = game.Sound().Seconds();
  game.Key("space");
  PieceView after = WaitForPiece(game, reader, [&](const PieceView& v) { return v.kinds == cycled; });
  EXPECT_EQ(after.kinds, cycled);

  Clip cycle;
  ASSERT_TRUE(cycle.Load(game.DataDir() / "remix.wav", 44100));
  EXPECT_TRUE(WaitUntil([&] { return ClipPresence(game.Sound(), cycle, cycledAt - 0.5, cycledAt + 2.5) > 0.6; }))
      << "the cycle sound is not heard";
}

// Left alone the piece falls a row every 7 updates (12 a second); held
// down, a row every update. Rows are compared with the most the slow fall
// could give over the time actually measured, counted up to the start of
// the screenshot that showed them (reading the board takes a while).
TEST_F(FirstPiece, FallsSlowlyAndFastWithTheDownArrowHeld) {
  const double fallPeriod = 7 / 12.0;
  auto mostSlowRows = [&](Clock::time_point from, Clock::time_point to) {
    return 1 + static_cast<int>(std::chrono::duration<double>(to - from).count() / fallPeriod);
  };
  auto from = Clock::now();
  int rowBefore = FindLonePiece(reader, game.Shot()).bottomRow;
  SleepSeconds(1.2);
  auto seenAt = Clock::now();
  int slowRows = FindLonePiece(reader, game.Shot()).bottomRow - rowBefore;
  EXPECT_LE(slowRows, mostSlowRows(from, seenAt)) << "fell without the down arrow";

  rowBefore = FindLonePiece(reader, game.Shot()).bottomRow;
  const int target = std::min(rowBefore + 6, 12);  // row 12 is the floor
  from = Clock::now();
  PieceView dropped = HoldUntil(game, reader, "Down", [&](const PieceView& v) { return v.bottomRow >= target; },
                                &seenAt);
  ASSERT_GE(dropped.bottomRow, target) << "down arrow did not drop the piece";
  EXPECT_GT(dropped.bottomRow - rowBefore, mostSlowRows(from, seenAt))
      << "held down, the piece fell no faster than without";
}

// The high-score table as the player's files hold it.
struct Table {
  std::vector<std::string> names;
  std::vector<int> scores;
};

Table ReadTable(const fs::path& data) {
  Table t;
  const auto [names, scores] = ReadScoreFiles(data);
  for (size_t i = 0; i < 10; ++i) {
    t.names.push_back(i * 3 < names.size() ? names.substr(i * 3, 3) : "");
    t.scores.push_back(i * 5 < scores.size() ? std::atoi(scores.substr(i * 5, 5).c_str()) : 0);
  }
  return t;
}

TEST(Play, GamesEndInNamesAndScoresKeptInTheFiles) {
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  const fs::path data = game.DataDir();
  int glyph = GameGlyphWidth(data);
  Clip gameOver;
  ASSERT_TRUE(gameOver.Load(data / "gameover.wav", 44100));

  bool sawScored = false, sawUnscored = false;
  int keptScore = 0, keptRow = 0;
  for (int round = 0; round < 12 && !(sawScored && sawUnscored); ++round) {
    std::string namesBefore = ReadFile(data / "score_names.dat");
    std::string scoresBefore = ReadFile(data / "score_data.dat");
    Table before = ReadTable(data);
    game.Key("space");
    double startedAt = game.Sound().Seconds();
    // Alternate a spread game (runs are likely) and a one-column game (runs are rare).
    bool spread = round % 2 == 0 || sawUnscored;
    fs::path midGame;
    if (const char* dir = std::getenv("TW_SCREENSHOT_DIR"); dir && round == 0) midGame = fs::path(dir) / "playing.png";
    ASSERT_TRUE(PlayUntilGameOver(game, spread, 90, midGame)) << "the game did not end";
    double overAt = game.Sound().Seconds();
    if (const char* dir = std::getenv("TW_SCREENSHOT_DIR"); dir && round == 0)
      game.Shot().SavePng(fs::path(dir) / "game-over.png");
    int digits = ScoreDigits(game.Shot(), glyph);
    // The game-over sound shares its channel with the match sound, so a run
    // cleared as the last piece settles cuts it short: listen for it whole
    // in the first game that scored nothing.
    if (digits <= 1 && !sawUnscored) {
      EXPECT_TRUE(WaitUntil([&] { return ClipPresence(game.Sound(), gameOver, startedAt, overAt + 1) > 0.5; }, 5))
          << "no game-over sound";
    }

    // A name of this round's own (so its entry is told from earlier ones),
    // typed with a slip mended by backspace; enter accepts it. The first
    // game that scores is named with capitals (Shift, as Caps Lock gives
    // them too), which count as their small letters: "ZQ7" saves "zq7".
    const bool capitals = digits > 1 && !sawScored;
    const std::string name = capitals ? "zq7" : std::string{'a', static_cast<char>('a' + round), 'c'};
    const std::string typed = capitals ? "ZQ" : name.substr(0, 2);
    ASSERT_TRUE(TypeName(game, typed + "x", glyph)) << "the name does not show as typed";
    ASSERT_TRUE(NameKey(game, "BackSpace", 2, glyph)) << "backspace did not remove the slip";
    ASSERT_TRUE(NameKey(game, name.substr(2), 3, glyph));
    game.Key("Return");
    if (digits <= 1) {  // no run scored: the files are left alone
      sawUnscored = true;
      EXPECT_TRUE(WaitUntil([&] { return !NameEntryShowing(game); })) << "enter did not end name entry";
      ASSERT_TRUE(game.Running());
      EXPECT_EQ(ReadFile(data / "score_names.dat"), namesBefore);
      EXPECT_EQ(ReadFile(data / "score_data.dat"), scoresBefore);
      continue;
    }
    sawScored = true;
    Table after;
    auto saved = [&] {
      after = ReadTable(data);
      return std::find(after.names.begin(), after.names.end(), name) != after.names.end();
    };
    EXPECT_TRUE(WaitUntil(saved)) << "the name was not saved";
    ASSERT_TRUE(game.Running());
    auto at = std::find(after.names.begin(), after.names.end(), name);
    ASSERT_NE(at, after.names.end()) << ReadFile(data / "score_names.dat");
    size_t p = static_cast<size_t>(at - after.names.begin());
    int score = after.scores[p];
    EXPECT_GT(score, 0);
    EXPECT_EQ(score % 100, 0);
    EXPECT_EQ(static_cast<int>(std::to_string(score).size()), digits) << "the file and the screen disagree";
    // Inserted after every entry it does not beat; the rest move down one.
    for (size_t i = 0; i < 10; ++i) {
      if (i < p) {
        EXPECT_EQ(after.scores[i], before.scores[i]);
      } else if (i > p) {
        EXPECT_EQ(after.scores[i], before.scores[i - 1]);
      }
    }
    if (p > 0) {
      EXPECT_GE(before.scores[p - 1], score);
    }
    EXPECT_LT(before.scores[p], score);
    // Five characters per score, three per name: exactly the bytes written.
    std::string expectData, expectNames;
    for (size_t i = 0; i < 10; ++i) {
      expectNames += after.names[i];
      if (after.scores[i] >= 100) {
        char five[16];
        std::snprintf(five, sizeof five, "%05d", after.scores[i]);
        expectData += five;
      }
    }
    EXPECT_EQ(ReadFile(data / "score_names.dat"), expectNames);
    EXPECT_EQ(ReadFile(data / "score_data.dat"), expectData);
    keptScore = score;
    keptRow = static_cast<int>(p) + 1;
  }
  EXPECT_TRUE(sawScored) << "no game scored a run";
  EXPECT_TRUE(sawUnscored) << "every game scored a run";
  game.RequestClose();
  ASSERT_EQ(game.WaitExit(), 0);
  if (!sawScored) return;

  // The next start shows the kept name and score in its row: "0p:<name> score".
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  auto span = FlickerSpan(WatchTitle(game), TableRowBox(keptRow));
  int longest = span.second - span.first + 1;
  int expectGlyphs = 4 + 3 + static_cast<int>(std::to_string(keptScore).size());
  EXPECT_NEAR(longest, expectGlyphs * glyph, 1.5 * glyph);
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
