// Replays in the game: every game is recorded from its start, and the best
// game's recording is kept with the high-score table (game/playback.h plays
// it).
//
// Recording: the update that starts a game sets the last recording aside
// (kept while its name may still be typed) and, once it has run, a new one
// begins with the game's start state. Each later update adds its controls,
// each frame closes a step. A recording ends when its name is accepted on
// the title, when the next game starts, or after a day of play.
#pragma once

#include <cstdint>
#include <string>

#include "game/control_frame.h"
#include "game/game_state.h"
#include "game/replay_file.h"
#include "runtime/string.h"

// ---- [SECTION] A replay's start

// What a recording keeps of the game's state at its start.
ReplayStart ReplayStartOf(const GameState& state);
// The state a replay's game starts from: the player's (what a recording
// does not keep: the birds' and the pause's clocks, the assets, the saved
// texts) with the recorded start, an empty board, score 0, in play and
// neither paused nor under the help card. The board and the table are new
// arrays, so the player's stay as they were.
GameState ReplayStartState(const ReplayStart& start, const GameState& player);

// ---- [SECTION] Recording

// The update that starts a game: the recording so far becomes the ended
// game's when its name is still to be typed (keepEnded), else is dropped.
void SetRecordingAside(bool keepEnded);
// After the update that started a game: a new recording from the game's
// state now.
void BeginRecording();
// The controls of an update of the game being recorded.
void RecordUpdate(const ControlFrame& frame);
// A frame drawn: closes the step of the updates since the last one.
void RecordFrame(bool birdsShown);
// No more steps join the current recording.
void FinishRecording();
// The replay file of the game whose name is being saved: the ended game's
// (ended) or the current one, up to its last frame, under the given name and
// score. Empty when there is no such recording.
std::string RecordedReplayText(bool ended, const String& name, int32_t score);

// ---- [SECTION] The stored replay

// The replay kept with the table (its file's text; empty: none). A text that
// is not a whole replay of this game's version is not shown, and says why in
// one line on standard error.
void SetStoredReplay(const String& text);
// The same for the file as start-up found it: a file that is there and
// cannot be read (unreadable: the system's reason) or is empty is not shown
// either, and says so in one line; no file says nothing.
void SetStoredReplayFile(const String& text, bool there, const String& unreadable);
bool HasStoredReplay();
const Replay& StoredReplay();
// What a replay's game reached by its last step: the name and the score the
// game ends with, and whether the name was accepted.
struct ReplayOutcome {
  String name;
  int32_t score = 0;
  bool nameAccepted = false;
};
// The stored replay is checked once, by playing it through (the game's
// handlers do, game/my_app.cpp): a replay whose game does not reach the
// player and score its file names is refused as damaged, in one line, so
// the sign never contradicts the game under it. A name not yet accepted
// when the recording ended must begin the file's.
bool StoredReplayChecked();
void CheckedStoredReplay(const ReplayOutcome& reached);
// Start-up: no recording, no stored replay.
void ResetRecordings();
