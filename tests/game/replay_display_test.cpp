// Replays of whole games in the real window: scripted games (taps, holds, a
// stalled loop, a pad, a pause and the help card, a bonus, a name finished
// in the next game) are played, saved with the table, read back from the
// files and played again; every 12th frame and the state behind it must come
// out the same, and the table and files must not change. The final scores
// and boards are kept beside the kept recordings (tests/game/replays/
// outcomes.txt, which the browser's tests read too), so every build (64-bit,
// 32-bit, the page) must play the same games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/app.h"
#include "game/game_state.h"
#include "game/playback.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "game/start_up.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/scripted_game.h"
#include "tests/game/support/window_game.h"

namespace {

using gametest::Hands;
using gametest::PlayedGame;
using gametest::ReadFile;
using gametest::Script;
using gametest::WindowGame;

WindowGame game;

// The scripted games; each has a kept recording of the same name.
const Script Scripts[] = {
    {"taps", Hands::KeyTaps, 12, -1, false, false, "abc", false},
    {"holds and a stall", Hands::KeyHolds, 10, -1, false, true, "ab\bbc", false},
    {"a bonus", Hands::KeyTaps, 8, 9, false, false, "bon", false},
    {"a pad", Hands::Pad, 6, -1, false, false, "pad", false},
    {"a pause and the help card", Hands::KeyHolds, 6, -1, true, false, "zzz", false},
    {"the name finished in the next game", Hands::KeyTaps, 10, -1, false, false, "nxt", true},
};

// A script's kept recording's file name, without ".replay".
std::string KeptName(const Script& script) {
  std::string name = script.name;
  for (char& ch : name)
    if (ch == ' ') ch = '-';
  return name;
}

std::string KeptFolder() { return std::string(std::getenv("TW_SOURCE_DIR")) + "/tests/game/replays/"; }

// What a kept recording's game reaches, the same on every build.
struct Outcome {
  int32_t score = -1;
  std::string board;  // rows from the top joined by '/'
};

// The outcome outcomes.txt names for a kept recording (a failure when it
// names none).
Outcome KeptOutcome(const std::string& name) {
  std::istringstream lines(ReadFile(KeptFolder() + "outcomes.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kept;
    Outcome outcome;
    fields >> kept >> outcome.score >> outcome.board;
    if (kept == name) return outcome;
  }
  ADD_FAILURE() << "outcomes.txt names no outcome for " << name;
  return Outcome();
}

class ScriptedReplay : public ::testing::TestWithParam<Script> {};

TEST_P(ScriptedReplay, PlaysBackFrameForFrame) {
  // Under an emulator (the 32-bit build on a 64-bit machine) every rendered
  // frame costs some twenty-five times more. What a 32-bit build can change, the
  // game's arithmetic, the kept recordings below still check there.
  if (const char* emulator = std::getenv("TW_TEST_EMULATOR"); emulator && *emulator)
    GTEST_SKIP() << "frames are compared where the build runs natively (an emulated run takes minutes)";
  const Script& script = GetParam();
  const Outcome kept = KeptOutcome(KeptName(script));
  gametest::RemoveTable(game);
  gametest::RestartProgram();
  PlayedGame played = gametest::PlayScript(game, script);
  ASSERT_FALSE(HasFailure());
  std::printf("%s: score %d, board %s, %zu frames\n", script.name, played.finalScore,
              played.finalBoard.c_str(), played.hashes.size());
  EXPECT_EQ(played.finalScore, kept.score) << "the same game on every build";
  EXPECT_EQ(played.finalBoard, kept.board);
  ASSERT_GT(played.finalScore, 0) << "a game that scores nothing enters no table";

  // Saved with the table, under the name typed.
  std::string text = ReadFile(game.DataPath("score_replay.dat"));
  Replay replay;
  std::string why;
  ASSERT_TRUE(DecodeReplay(text, &replay, &why)) << why;
  std::string name = script.nameKeys;
  for (size_t at; (at = name.find('\b')) != std::string::npos;) name.erase(at - 1, 2);
  EXPECT_EQ(replay.player, name);
  EXPECT_EQ(replay.score, played.finalScore);
  EXPECT_EQ(ReadFile(game.DataPath("score_names.dat")), name);
  const int64_t frames = static_cast<int64_t>(played.hashes.size());
  // The update that takes the name is recorded too, with a frame of its
  // own, unless the name was finished in the next game (a recording of its own).
  ASSERT_EQ(replay.steps, frames + (script.nameInNextGame ? 0 : 1))
      << "one step per frame from the start to the name, and the name's";
  bool birds = false;
  size_t mostUpdates = 0;
  for (const ReplayRun& run : replay.runs) {
    birds = birds || run.step.birds;
    mostUpdates = std::max(mostUpdates, run.step.updates.size());
  }
  EXPECT_TRUE(birds) << "the birds fly by in every game this long";
  if (script.stall) {
    EXPECT_GE(mostUpdates, 2u) << "a stalled loop catches up in one frame";
  } else {
    EXPECT_EQ(mostUpdates, 1u);
  }
  if (script.startingMatchCount == 9) {
    bool paid = false;
    for (size_t i = 1; i < played.states.size(); ++i)
      paid = paid || (played.states[i - 1].find(" matchCount 9 ") != std::string::npos &&
                      played.states[i].find(" matchCount 0 ") != std::string::npos);
    EXPECT_TRUE(paid) << "the tenth run pays the bonus";
  }
  std::printf("%s: %zu bytes for %lld frames\n", script.name, text.size(),
              static_cast<long long>(replay.steps));
  // Kept recordings (tests/game/replays, also played by the browser's tests)
  // are written again with TW_WRITE_REPLAYS=FOLDER when the game changes.
  // Their outcomes.txt lines are the score and board printed above.
  if (const char* folder = std::getenv("TW_WRITE_REPLAYS"))
    gametest::WriteFile(std::string(folder) + "/" + KeptName(script) + ".replay", text);

  // Read back by a new start, as the title's attract mode would.
  gametest::RestartProgram();
  ASSERT_TRUE(HasStoredReplay());
  for (int i = 0; i < 3; ++i) game.Pass();
  std::string tableBefore = gametest::TableBytes(game);
  std::string titleBefore = gametest::StateText();
  StartPlayback(StoredReplay(), false);
  for (int64_t i = 0; i < frames; ++i) {
    std::string state;
    std::vector<uint32_t> frame = game.CapturedPass([&state] { state = gametest::StateText(); });
    size_t at = static_cast<size_t>(i);
    if (i % 12 == 0 || i + 1 == frames) {
      ASSERT_EQ(state, played.states[at]) << "frame " << i;
      ASSERT_EQ(gametest::FrameHash(frame), played.hashes[at]) << "frame " << i;
    }
  }
  EXPECT_EQ(gameState.score, played.finalScore);
  if (!script.nameInNextGame) {
    game.Pass();
    EXPECT_FALSE(gameState.enteringName) << "the replay takes its name";
    bool entered = false;
    for (int32_t i = 1; i <= TableEntries; ++i)
      entered = entered || (gameState.tableNames[i].ToUtf8() == name &&
                            gameState.tableScores[i] == played.finalScore);
    EXPECT_TRUE(entered) << "and ends on its table with its own entry";
  }
  for (int i = 0; i < 30 && PlaybackRunning(); ++i) game.Pass();
  EXPECT_FALSE(PlaybackRunning()) << "the replay ends after its last frame";
  EXPECT_EQ(gametest::StateText().substr(0, 7 * BoardRows), titleBefore.substr(0, 7 * BoardRows))
      << "the title's board is back";
  EXPECT_TRUE(gameState.inTitle);
  EXPECT_FALSE(gameState.enteringName);
  EXPECT_EQ(gametest::TableBytes(game), tableBefore) << "a replay never changes the table";
}

// The kept recordings of the same games, made once on a 64-bit build, play
// the same games on this build.
TEST_P(ScriptedReplay, AKeptRecordingPlaysTheSameGame) {
  const std::string name = KeptName(GetParam());
  const Outcome kept = KeptOutcome(name);
  std::string path = KeptFolder() + name + ".replay";
  Replay replay;
  std::string why;
  ASSERT_TRUE(DecodeReplay(ReadFile(path), &replay, &why)) << path << ": " << why;
  EXPECT_EQ(replay.score, kept.score);
  gametest::RemoveTable(game);
  gametest::RestartProgram();
  game.Pass();
  StartPlayback(replay, false);
  for (int64_t i = 0; i < replay.steps; ++i) game.Pass();
  EXPECT_EQ(gameState.score, kept.score);
  EXPECT_EQ(gametest::StateText().substr(0, 7 * BoardRows), kept.board);
  StopPlayback();
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptedReplay, ::testing::ValuesIn(Scripts),
                         [](const ::testing::TestParamInfo<Script>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

class ReplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    game.Start();
    // The update schedule starts from the clock's first reading, which must
    // not be 0 (the host reads a schedule at 0 as none).
    game.clock.now = 1;
  }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new ReplayEnvironment);

}  // namespace
