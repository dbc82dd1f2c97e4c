// Replays in the game: every game is recorded from its start, the best game's
// recording is kept with the high-score table, and the title screen left
// alone plays it (attract mode).
//
// Recording: the update that starts a game sets the last recording aside
// (kept while its name may still be typed) and, once it has run, a new one
// begins with the game's start state. Each later update adds its controls,
// each frame closes a step. A recording ends when its name is accepted on
// the title, when the next game starts, or after a day of play.
//
// Playback swaps the game's state for the replay's: the board, the piece,
// the score, the generator, the pause. Each frame drawn while it runs is one
// recorded step (its updates, then the frame), so every recorded frame is
// drawn once and in order whatever the frame loop's pace. Stopping gives
// everything back as it was; a replay never saves a score.
#pragma once

#include <cstdint>
#include <string>

#include "game/control_frame.h"
#include "game/replay_file.h"
#include "runtime/string.h"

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
bool HasStoredReplay();
const Replay& StoredReplay();

// ---- [SECTION] Playback

// Swaps the game's state for the replay's start. The attract sign shows
// while an attract-mode replay plays.
void StartPlayback(const Replay& replay, bool attract);
bool PlaybackRunning();
bool PlaybackIsAttract();
// The next step to run before drawing a frame; nullptr once the replay and
// a short hold on its last frame are over.
const ReplayStep* NextPlaybackStep();
// Gives the game its own state back.
void StopPlayback();
// Start-up: no recording, no stored replay, nothing playing.
void ResetReplays();

// ---- [SECTION] Attract mode

// The title screen waits this many updates (20 seconds) without input before
// the stored replay plays.
constexpr int32_t AttractIdleUpdates = 240;
// Counts one update of the player's live controls; true when the stored
// replay is due to play: the title up, no name to enter, no card, no input
// for the idle time, and a replay to show.
bool AttractDue(const ControlFrame& live);
