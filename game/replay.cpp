// Recording games, and the stored replay.
#include "game/replay.h"

#include <utility>

#include "framework/files.h"
#include "game/game_state.h"
#include "game/identity.h"
#include "game/playfield.h"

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

// ---- The stored replay

Replay stored;
bool storedShown = false;
bool storedChecked = false;

// ---- A replay's start

// The values of the state a recording keeps as they are, each as a pair
// (the start's, the state's): the one list that both recording a start and
// playing from one read. The typed name and the table change their form
// (UTF-8, plain entries) and are copied apart.
template <class Start, class State, class Each>
void EachKeptValue(Start& start, State& state, Each each) {
  each(start.seed, state.RandomSeed);
  each(start.tick, state.tick);
  each(start.pieceColumn, state.pieceColumn);
  each(start.pieceBottom, state.pieceBottom);
  each(start.pieceMiddle, state.pieceMiddle);
  each(start.pieceTop, state.pieceTop);
  each(start.matchCount, state.matchCount);
  each(start.padNameChoice, state.padNameChoice);
  each(start.enteringName, state.enteringName);
  each(start.endedScoreKept, state.endedScoreKept);
  each(start.endedScore, state.endedScore);
}

void ReportNotShown(const std::string& why) {
  ReportProblem(String::FromUtf8("Tumblewick: the best game's replay is not shown: " + why));
}

}  // namespace

// ---- [SECTION] A replay's start

ReplayStart ReplayStartOf(const GameState& state) {
  ReplayStart s;
  EachKeptValue(s, state, [](auto& kept, const auto& value) { kept = value; });
  s.typedName = state.playerName.ToUtf8();
  for (int32_t i = 1; i <= TableEntries; ++i)
    s.table.push_back(ReplayTableEntry{state.tableNames[i].ToUtf8(), state.tableScores[i]});
  return s;
}

GameState ReplayStartState(const ReplayStart& start, const GameState& player) {
  GameState s = player;
  EachKeptValue(start, s, [](const auto& kept, auto& value) { value = kept; });
  s.playerName = String::FromUtf8(start.typedName);
  // New arrays: the player's board and table are given back untouched.
  s.board = c_Array2D::CreateGrid(GridColumns, GridRows);
  s.tableNames = Array<String>::NewArray(HiddenSlot + 1);
  s.tableScores = Array<int32_t>::NewArray(HiddenSlot + 1);
  for (int32_t i = 1; i <= HiddenSlot && static_cast<size_t>(i) <= start.table.size(); ++i) {
    s.tableNames[i] = String::FromUtf8(start.table[i - 1].name);
    s.tableScores[i] = start.table[i - 1].score;
  }
  s.pieceRow = 0;
  s.score = 0;
  s.inTitle = false;
  s.controls.paused = s.controls.helpShown = s.controls.helpPausedGame = false;
  return s;
}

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
  current.start = ReplayStartOf(gameState);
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
