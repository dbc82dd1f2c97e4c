// Recording games, the stored replay, playback and the attract mode's wait.
#include "game/replay.h"

#include <utility>

#include "framework/files.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/playfield.h"

#ifndef TW_VERSION
#define TW_VERSION "0"
#endif

namespace {

// ---- Recording

struct Recording {
  bool active = false;    // steps still join it
  bool exists = false;    // a game was recorded
  ReplayStart start;
  ReplayRecorder steps;
};
Recording current, ended;

ReplayStart CurrentStart() {
  ReplayStart s;
  s.seed = RandomSeed;
  s.tick = tick;
  s.pieceColumn = pieceColumn;
  s.pieceBottom = pieceBottom;
  s.pieceMiddle = pieceMiddle;
  s.pieceTop = pieceTop;
  s.matchCount = matchCount;
  s.padNameChoice = padNameChoice;
  s.enteringName = enteringName;
  s.endedScoreKept = endedScoreKept;
  s.endedScore = endedScore;
  s.typedName = playerName.ToUtf8();
  for (int32_t i = 1; i <= TableEntries; ++i)
    s.table.push_back(ReplayTableEntry{tableNames[i].ToUtf8(), tableScores[i]});
  return s;
}

// ---- The stored replay

Replay stored;
bool storedShown = false;

// ---- Playback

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
  const Replay* replay = nullptr;
  Replay own;  // the replay being shown (a copy: a save may replace the stored one)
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

// ---- [SECTION] Recording

void SetRecordingAside(bool keepEnded) {
  if (replayShowing) return;
  FinishRecording();
  ended = keepEnded ? std::move(current) : Recording();
  current = Recording();
}

void BeginRecording() {
  if (replayShowing) return;
  current = Recording();
  current.active = current.exists = true;
  current.start = CurrentStart();
}

void RecordUpdate(const ControlFrame& frame) {
  if (replayShowing || !current.active) return;
  if (current.steps.PendingUpdates() >= MostUpdatesPerStep) {
    // No frame loop runs this many updates without drawing: the recording
    // could not be played back as it ran, so it ends here.
    FinishRecording();
    return;
  }
  // The recording keeps what the game reads; the rest of the frame (the
  // sound switch, characters typed with no name to enter) is not written.
  current.steps.AddUpdate(frame);
}

void RecordFrame(bool birdsShown) {
  if (replayShowing || !current.active) return;
  current.steps.EndStep(birdsShown);
  if (current.steps.Steps() >= MostReplaySteps) FinishRecording();
}

void FinishRecording() { current.active = false; }

std::string RecordedReplayText(bool fromEnded, const String& name, int32_t score) {
  const Recording& r = fromEnded ? ended : current;
  if (!r.exists || r.steps.Steps() == 0) return std::string();
  Replay header;
  header.gameVersion = TW_VERSION;
  header.start = r.start;
  header.player = name.ToUtf8();
  header.score = score;
  return r.steps.Text(header);
}

// ---- [SECTION] The stored replay

void SetStoredReplay(const String& text) {
  storedShown = false;
  stored = Replay();
  if (text.IsEmpty()) return;
  std::string why;
  Replay replay;
  if (!DecodeReplay(text.ToUtf8(), &replay, &why)) {
    ReportProblem(String::FromUtf8("Tumblewick: the best game's replay is not shown: " + why));
    return;
  }
  if (replay.gameVersion != TW_VERSION) {
    ReportProblem(String::FromUtf8("Tumblewick: the best game's replay is not shown: it was "
                                   "recorded by version " + replay.gameVersion));
    return;
  }
  stored = std::move(replay);
  storedShown = stored.steps > 0;
}

bool HasStoredReplay() { return storedShown; }

const Replay& StoredReplay() { return stored; }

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

  playback.own = replay;
  playback.replay = &playback.own;
  playback.attract = attract;
  playback.run = 0;
  playback.repeat = 0;
  playback.held = 0;
  playback.running = true;
  replayShowing = true;
}

bool PlaybackRunning() { return playback.running; }

bool PlaybackIsAttract() { return playback.running && playback.attract; }

const ReplayStep* NextPlaybackStep() {
  if (!playback.running) return nullptr;
  const std::vector<ReplayRun>& runs = playback.replay->runs;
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

void ResetReplays() {
  playback = Playback();
  boardBeforePlayback = Array<Array<int32_t>>();
  replayShowing = false;
  current = Recording();
  ended = Recording();
  stored = Replay();
  storedShown = false;
  idleUpdates = 0;
}

// ---- [SECTION] Attract mode

bool AttractDue(const ControlFrame& live) {
  if (!inTitle || enteringName || paused || helpShown || live.AnyInput() || !storedShown ||
      playback.running) {
    idleUpdates = 0;
    return false;
  }
  if (++idleUpdates < AttractIdleUpdates) return false;
  idleUpdates = 0;
  return true;
}
