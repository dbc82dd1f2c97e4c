// The best game's replay is kept with the high-score table: written in the
// same file set when a score takes entry 1, left alone otherwise, read back
// at start-up, and a table saved before replays existed still reads whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "framework/input.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/identity.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/recorded_replay.h"
#include "tests/support/child_process.h"

namespace {

using gametest::GameTest;
using gametest::ReadFile;
using gametest::WriteFile;

class ReplayTable : public GameTest {
 protected:
  // A game started by the space bar, a few frames of it recorded, then over
  // with `points` and the name abc accepted.
  void PlayAndName(int32_t points) {
    PressKey(KeySpace);
    Update();
    ReleaseKey(KeySpace);
    ASSERT_FALSE(gameState.inTitle);
    for (int i = 0; i < 5; ++i) {
      RecordFrame(i % 2 == 0);
      Update();
    }
    RecordFrame(false);
    gameState.inTitle = true;
    gameState.enteringName = true;
    gameState.playerName = String();
    gameState.score = points;
    for (int32_t c : {int32_t{'a'}, int32_t{'b'}, int32_t{'c'}, CharEnter}) TypeChar(c);
    Update();
    ASSERT_FALSE(gameState.enteringName);
  }

  std::string Path(const char* name) const { return dataDir + "/" + name; }
};

TEST_F(ReplayTable, EntryOneSavesItsReplayAndOtherEntriesLeaveTheKeptOne) {
  const struct {
    const char* name;
    const char* names;  // the table on disk before the save; nullptr: no files
    const char* scores;
    const char* replay;
    bool changedOnDisk;  // another copy saved the table after the start
    int32_t points;
    bool ours;  // the file then holds this game's replay, else `replay` still
  } cases[] = {
      {"first entry of an empty table", nullptr, nullptr, nullptr, false, 900, true},
      {"a new best over a table without replay", "xyz", "00700", nullptr, false, 900, true},
      {"a new best replaces the old replay", "xyz", "00700", "old", false, 900, true},
      {"second place keeps the best game's", "xyz", "00700", "old", false, 400, false},
      {"another copy's better score keeps its", "thy", "01000", "theirs", true, 900, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : {"score_names.dat", "score_data.dat", "score_replay.dat"})
      std::remove(Path(file).c_str());
    if (c.names && !c.changedOnDisk) {
      WriteFile(Path("score_names.dat"), c.names);
      WriteFile(Path("score_data.dat"), c.scores);
    }
    if (c.replay && !c.changedOnDisk) WriteFile(Path("score_replay.dat"), c.replay);
    Restart();
    ParseSavedScores();
    if (c.changedOnDisk) {
      WriteFile(Path("score_names.dat"), c.names);
      WriteFile(Path("score_data.dat"), c.scores);
      WriteFile(Path("score_replay.dat"), c.replay);
    }
    PlayAndName(c.points);
    std::string kept = ReadFile(Path("score_replay.dat"));
    if (!c.ours) {
      EXPECT_EQ(kept, c.replay);
      continue;
    }
    Replay replay;
    std::string why;
    ASSERT_TRUE(DecodeReplay(kept, &replay, &why)) << why;
    EXPECT_EQ(replay.player, "abc");
    EXPECT_EQ(replay.score, c.points);
    EXPECT_EQ(replay.steps, 7) << "one step per frame from the start, and the name's update";
    EXPECT_EQ(replay.start.table.size(), 10u);
    EXPECT_TRUE(HasStoredReplay()) << "the title shows the new best game at once";
    Restart();
    EXPECT_TRUE(HasStoredReplay()) << "and after the next start";
  }
}

TEST_F(ReplayTable, AScoreOfZeroWritesNoReplay) {
  PlayAndName(0);
  EXPECT_FALSE(twtest::FileExists(Path("score_replay.dat")));
  EXPECT_FALSE(HasStoredReplay());
}

TEST_F(ReplayTable, ATableSavedBeforeReplaysStillReadsWholeAndGainsOne) {
  WriteFile(Path("score_names.dat"), "xyz");
  WriteFile(Path("score_data.dat"), "00700");
  Restart();
  ParseSavedScores();
  EXPECT_EQ(gameState.tableNames[1].ToUtf8(), "xyz");
  EXPECT_FALSE(HasStoredReplay());
  PlayAndName(800);
  EXPECT_EQ(ReadFile(Path("score_names.dat")), "abcxyz");
  EXPECT_EQ(ReadFile(Path("score_data.dat")), "0080000700");
  EXPECT_TRUE(HasStoredReplay());
}

// ---- [SECTION] Damaged and blocked replay files ------------------------------------------

// The replay file's size, or -1 when something else (a folder) is there.
long long ReplaySize(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -2;
  return S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
}

// A small replay of this version.
std::string GoodReplayText(const char* version) {
  Replay replay;
  replay.gameVersion = version;
  replay.player = "xyz";
  replay.score = 700;
  replay.start.table.resize(TableEntries);
  ReplayStep step;
  step.updates.resize(1);
  for (int i = 0; i < 40; ++i) {
    step.birds = i % 3 == 0;
    gametest::AddRun(replay, step);
  }
  return gametest::RecordedText(replay);
}

// Whatever is in place of the replay, the table is saved; a replay that
// cannot be shown says so in one line at the start; a kept replay's bytes
// are never rewritten (a second place leaves them as they are), and a new
// best game's replay replaces them unless nothing can be put there, which
// one line says without costing the table its save.
TEST_F(ReplayTable, ADamagedOrBlockedReplayNeverCostsTheTableItsSave) {
  std::string junk(5u << 20, '\0');
  std::mt19937 random(32);
  for (char& ch : junk) ch = static_cast<char>(random());
  const std::string good = GoodReplayText(TumblewickVersion);
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* startLine;  // a part of the one line printed at the start
    const char* bestLine;   // a part of the one line printed by the new best's save, or null
  } cases[] = {
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, "cannot be read (Is a directory)",
       "could not be saved: "},
      {"no permission",
       [&](const std::string& p) {
         WriteFile(p, good);
         chmod(p.c_str(), 0);
       },
       "cannot be read (Permission denied)", nullptr},
      {"empty", [](const std::string& p) { WriteFile(p, ""); }, "its file is empty", nullptr},
      {"junk", [&](const std::string& p) { WriteFile(p, junk); }, "larger than any replay", nullptr},
      {"cut", [&](const std::string& p) { WriteFile(p, good.substr(0, good.size() / 2)); }, "cut short or damaged",
       nullptr},
      {"another version", [](const std::string& p) { WriteFile(p, GoodReplayText("0.0.0-other")); },
       "recorded by version 0.0.0-other", nullptr},
  };
  const std::string replayPath = Path("score_replay.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -rf '" + dataDir + "'/*").c_str()), 0);
    WriteFile(Path("score_names.dat"), "xyz");
    WriteFile(Path("score_data.dat"), "00700");
    c.make(replayPath);
    long long before = ReplaySize(replayPath);
    // Everything is looked at in the child: a test's code after a child run
    // also runs in the later children, on files the earlier ones changed.
    twtest::ChildResult child = twtest::RunAsOrdinaryUser({dataDir}, [&] {
      Restart();
      ParseSavedScores();
      std::printf("start shown=%d size=%lld\n", HasStoredReplay() ? 1 : 0, ReplaySize(replayPath));
      std::fputs("--second\n", stderr);
      PlayAndName(400);
      std::printf("second unsaved=%d size=%lld\n", scoresUnsaved ? 1 : 0, ReplaySize(replayPath));
      std::fputs("--best\n", stderr);
      PlayAndName(900);
      std::printf("best unsaved=%d table=%s|%s\n", scoresUnsaved ? 1 : 0,
                  ReadFile(Path("score_names.dat")).c_str(), ReadFile(Path("score_data.dat")).c_str());
      Replay replay;
      std::string why;
      if (ReplaySize(replayPath) == -1) {
        std::printf("replay: a folder\n");
      } else if (DecodeReplay(ReadFile(replayPath), &replay, &why)) {
        std::printf("replay: %s %d\n", replay.player.c_str(), replay.score);
      } else {
        std::printf("replay: %s\n", why.c_str());
      }
    });
    chmod(replayPath.c_str(), 0644);
    EXPECT_EQ(child.exitStatus, twtest::ChildReturned) << child.err;
    const std::string& err = child.err;
    size_t second = err.find("--second\n"), best = err.find("--best\n");
    if (second == std::string::npos || best == std::string::npos) {
      ADD_FAILURE() << err;
      continue;
    }
    std::string atStart = err.substr(0, second);
    EXPECT_EQ(atStart.find('\n'), atStart.size() - 1) << "one line: " << atStart;
    EXPECT_NE(atStart.find("the best game's replay is not shown: "), std::string::npos) << atStart;
    EXPECT_NE(atStart.find(c.startLine), std::string::npos) << atStart;
    EXPECT_EQ(err.substr(second + 9, best - second - 9), "") << "a second place says nothing";
    std::string atBest = err.substr(best + 7);
    if (c.bestLine) {
      EXPECT_EQ(atBest.find('\n'), atBest.size() - 1) << "one line: " << atBest;
      EXPECT_NE(atBest.find(c.bestLine), std::string::npos) << atBest;
    } else {
      EXPECT_EQ(atBest, "");
    }
    // Both saves write the table; the second place keeps the replay's
    // bytes, and the best replaces them where a file can be put.
    const std::string size = std::to_string(before);
    EXPECT_EQ(child.out, "start shown=0 size=" + size + "\n" + "second unsaved=0 size=" + size + "\n" +
                             "best unsaved=0 table=abcxyzabc|009000070000400\n" +
                             (c.bestLine ? "replay: a folder\n" : "replay: abc 900\n"));
  }
}

}  // namespace
