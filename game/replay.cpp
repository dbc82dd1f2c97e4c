// Recording games, and the stored replay.
#include "game/replay.h"

#include <utility>

#include "framework/files.h"
#include "game/game_state.h"
#include "game/identity.h"

namespace {

// ---- Recording

struct Recording {
  bool active = false;    // steps still join it
  bool exists = false;    // a game was recorded
  bool lastBirds = false;  // whether the birds showed in its last frame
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
bool storedChecked = false;

void ReportNotShown(const std::string& why) {
  ReportProblem(String::FromUtf8("Tumblewick: the best game's replay is not shown: " + why));
}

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
  current.lastBirds = birdsShown;
  if (current.steps.Steps() >= MostReplaySteps) FinishRecording();
}

void FinishRecording() { current.active = false; }

std::string RecordedReplayText(bool fromEnded, const String& name, int32_t score) {
  const Recording& r = fromEnded ? ended : current;
  if (!r.exists) return std::string();
  ReplayRecorder steps = r.steps;
  // The name is saved by an update before its frame: that update closes the
  // recording as its last step (the frame as the one before it), so the
  // replay ends on its table with its own entry.
  if (r.active && steps.PendingUpdates() > 0) steps.EndStep(r.lastBirds);
  if (steps.Steps() == 0) return std::string();
  Replay header;
  header.gameVersion = TumblewickVersion;
  header.start = r.start;
  header.player = name.ToUtf8();
  header.score = score;
  return steps.Text(header);
}

// ---- [SECTION] The stored replay

void SetStoredReplay(const String& text) {
  storedShown = false;
  stored = Replay();
  if (text.IsEmpty()) return;
  std::string why;
  Replay replay;
  if (!DecodeReplay(text.ToUtf8(), &replay, &why)) {
    ReportNotShown(why);
    return;
  }
  if (replay.gameVersion != TumblewickVersion) {
    ReportNotShown("it was recorded by version " + replay.gameVersion);
    return;
  }
  stored = std::move(replay);
  storedShown = stored.steps > 0;
  storedChecked = false;
}

void SetStoredReplayFile(const String& text, bool there, const String& unreadable) {
  if (there && !unreadable.IsEmpty()) {
    SetStoredReplay(String());
    ReportNotShown("it cannot be read (" + unreadable.ToUtf8() + ")");
  } else if (there && text.IsEmpty()) {
    SetStoredReplay(String());
    ReportNotShown("its file is empty");
  } else {
    SetStoredReplay(text);
  }
}

bool HasStoredReplay() { return storedShown; }

bool StoredReplayChecked() { return storedChecked; }

void CheckedStoredReplay(const ReplayOutcome& reached) {
  storedChecked = true;
  if (!storedShown) return;
  const std::string name = reached.name.ToUtf8();
  // A name still being typed when the recording ended was finished later
  // (in the next game, or as the window closed): what was typed must begin
  // the saved one.
  bool nameFits = reached.nameAccepted ? name == stored.player
                                       : stored.player.compare(0, name.size(), name) == 0;
  if (reached.score == stored.score && nameFits) return;
  storedShown = false;
  ReportNotShown("its game does not play to its player and score (it reaches \"" + name + "\" " +
                 std::to_string(reached.score) + ", the file says \"" + stored.player + "\" " +
                 std::to_string(stored.score) + ")");
}

const Replay& StoredReplay() { return stored; }

void ResetRecordings() {
  current = Recording();
  ended = Recording();
  stored = Replay();
  storedShown = false;
}
