// Recording games, and the stored replay.
#include "game/replay.h"

#include <utility>

#include "framework/files.h"
#include "game/game_state.h"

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

void ResetRecordings() {
  current = Recording();
  ended = Recording();
  stored = Replay();
  storedShown = false;
}
