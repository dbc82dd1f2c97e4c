// Playing a replay in place of the game's own state, and the attract mode's
// wait on the title screen.
#include "game/playback.h"

#include "game/controls.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "game/replay.h"

namespace {

// A held frame after the replay's last, so that its end can be seen.
constexpr int32_t HoldFrames = 24;

// The game's state a replay borrows, given back when it ends.
struct Saved {
  int32_t pieceColumn = 0, pieceRow = 0, pieceTop = 0, pieceMiddle = 0, pieceBottom = 0;
  int32_t score = 0, tick = 0;
  bool inTitle = true, enteringName = false;
  String playerName;
  int32_t matchCount = 0, birdClock = 0;
  bool endedScoreKept = false;
  int32_t endedScore = 0;
  uint32_t seed = 0;
  ControlsMemory controls;
  String tableNames[HiddenSlot + 1];
  int32_t tableScores[HiddenSlot + 1] = {};
};

struct Playback {
  bool running = false;
  bool attract = false;
  Replay replay;  // the one being shown (a copy: a save may replace the stored one)
  size_t run = 0;
  uint32_t repeat = 0;
  int32_t held = 0;
  ReplayStep hold;
  Saved saved;
};
Playback playback;
GlobalArray<Array<int32_t>> boardBeforePlayback;

int32_t idleUpdates = 0;

}  // namespace

// ---- [SECTION] Playback

void StartPlayback(const Replay& replay, bool attract) {
  if (playback.running) StopPlayback();
  Saved& s = playback.saved;
  s.pieceColumn = pieceColumn;
  s.pieceRow = pieceRow;
  s.pieceTop = pieceTop;
  s.pieceMiddle = pieceMiddle;
  s.pieceBottom = pieceBottom;
  s.score = score;
  s.tick = tick;
  s.inTitle = inTitle;
  s.enteringName = enteringName;
  s.playerName = playerName;
  s.matchCount = matchCount;
  s.birdClock = birdClock;
  s.endedScoreKept = endedScoreKept;
  s.endedScore = endedScore;
  s.seed = RandomSeed;
  s.controls = SaveControls();
  boardBeforePlayback = board.get();
  for (int32_t i = 1; i <= HiddenSlot; ++i) {
    s.tableNames[i] = tableNames[i];
    s.tableScores[i] = tableScores[i];
  }
  for (int32_t i = 1; i <= HiddenSlot; ++i) {
    bool kept = static_cast<size_t>(i) <= replay.start.table.size();
    tableNames[i] = kept ? String::FromUtf8(replay.start.table[i - 1].name) : String();
    tableScores[i] = kept ? replay.start.table[i - 1].score : 0;
  }

  const ReplayStart& start = replay.start;
  board = c_Array2D::CreateGrid(GridColumns, GridRows);
  pieceRow = 0;
  score = 0;
  inTitle = false;
  RandomSeed = start.seed;
  tick = start.tick;
  pieceColumn = start.pieceColumn;
  pieceBottom = start.pieceBottom;
  pieceMiddle = start.pieceMiddle;
  pieceTop = start.pieceTop;
  matchCount = start.matchCount;
  enteringName = start.enteringName;
  endedScoreKept = start.endedScoreKept;
  endedScore = start.endedScore;
  playerName = String::FromUtf8(start.typedName);
  ControlsMemory controls = s.controls;
  controls.paused = controls.helpShown = controls.helpPausedGame = false;
  controls.padNameChoice = start.padNameChoice;
  RestoreControls(controls);

  playback.replay = replay;
  playback.attract = attract;
  playback.run = 0;
  playback.repeat = 0;
  playback.held = 0;
  playback.running = true;
  replayShowing = true;
}

bool PlaybackRunning() { return playback.running; }

bool PlaybackIsAttract() { return playback.running && playback.attract; }

const Replay& PlaybackReplay() { return playback.replay; }

const ReplayStep* NextPlaybackStep() {
  if (!playback.running) return nullptr;
  const std::vector<ReplayRun>& runs = playback.replay.runs;
  if (playback.run < runs.size()) {
    const ReplayRun& run = runs[playback.run];
    if (++playback.repeat >= run.repeat) {
      playback.repeat = 0;
      playback.run += 1;
    }
    playback.hold.birds = run.step.birds;
    return &run.step;
  }
  if (playback.held >= HoldFrames) return nullptr;
  playback.held += 1;
  return &playback.hold;
}

const ReplayStep* PeekPlaybackStep() {
  if (!playback.running || playback.run >= playback.replay.runs.size()) return nullptr;
  return &playback.replay.runs[playback.run].step;
}

void StopPlayback() {
  if (!playback.running) return;
  const Saved& s = playback.saved;
  board = boardBeforePlayback.get();
  boardBeforePlayback = Array<Array<int32_t>>();
  pieceColumn = s.pieceColumn;
  pieceRow = s.pieceRow;
  pieceTop = s.pieceTop;
  pieceMiddle = s.pieceMiddle;
  pieceBottom = s.pieceBottom;
  score = s.score;
  tick = s.tick;
  inTitle = s.inTitle;
  enteringName = s.enteringName;
  playerName = s.playerName;
  matchCount = s.matchCount;
  birdClock = s.birdClock;
  endedScoreKept = s.endedScoreKept;
  endedScore = s.endedScore;
  RandomSeed = s.seed;
  for (int32_t i = 1; i <= HiddenSlot; ++i) {
    tableNames[i] = s.tableNames[i];
    tableScores[i] = s.tableScores[i];
  }
  RestoreControls(s.controls);
  playback = Playback();
  replayShowing = false;
  idleUpdates = 0;
}

void ResetPlayback() {
  playback = Playback();
  boardBeforePlayback = Array<Array<int32_t>>();
  replayShowing = false;
  idleUpdates = 0;
}

// ---- [SECTION] Attract mode

bool AttractDue(const ControlFrame& live) {
  if (!inTitle || enteringName || paused || helpShown || live.AnyInput() || !HasStoredReplay() ||
      playback.running) {
    idleUpdates = 0;
    return false;
  }
  if (++idleUpdates < AttractIdleUpdates) return false;
  idleUpdates = 0;
  return true;
}
