// The best game's replay is kept with the high-score table: written in the
// same file set when a score takes entry 1, left alone otherwise, read back
// at start-up, and a table saved before replays existed still reads whole.
#include <gtest/gtest.h>

#include <string>

#include "framework/input.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "tests/game/support/game_fixture.h"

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
    ASSERT_FALSE(inTitle);
    for (int i = 0; i < 5; ++i) {
      RecordFrame(i % 2 == 0);
      Update();
    }
    RecordFrame(false);
    inTitle = true;
    enteringName = true;
    playerName = String();
    score = points;
    for (int32_t c : {int32_t{'a'}, int32_t{'b'}, int32_t{'c'}, CharEnter}) TypeChar(c);
    Update();
    ASSERT_FALSE(enteringName);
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
    EXPECT_EQ(replay.steps, 6) << "one step per frame from the start";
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
  EXPECT_EQ(tableNames[1].ToUtf8(), "xyz");
  EXPECT_FALSE(HasStoredReplay());
  PlayAndName(800);
  EXPECT_EQ(ReadFile(Path("score_names.dat")), "abcxyz");
  EXPECT_EQ(ReadFile(Path("score_data.dat")), "0080000700");
  EXPECT_TRUE(HasStoredReplay());
}

}  // namespace
