// Playing a replay in the game, and the title screen's attract mode.
//
// Playback keeps the player's state (gameState, game_state.h) aside and
// plays from the replay's (ReplayStartState, game/replay.h); stopping gives
// the player's state back whole. Each frame drawn while it runs is one
// recorded step (its updates, then the frame), so every recorded frame is
// drawn once and in order whatever the frame loop's pace. A replay never
// saves a score.
#pragma once

#include <cstdint>

#include "game/control_frame.h"
#include "game/replay_file.h"

// ---- [SECTION] Playback

// Keeps the player's state and plays from the replay's start. The attract
// sign shows while an attract-mode replay plays.
void StartPlayback(const Replay& replay, bool attract);
// A replay is showing: replayShowing (game_state.h), the one place it is kept.
bool PlaybackRunning();
bool PlaybackIsAttract();
// The replay being shown (an empty one while none is).
const Replay& PlaybackReplay();
// The next step to run before drawing a frame; nullptr once the replay and
// a short hold on its last frame are over.
const ReplayStep* NextPlaybackStep();
// The recorded step NextPlaybackStep would give next, without taking it;
// nullptr once the recorded steps are over (the hold after them is not
// recorded).
const ReplayStep* PeekPlaybackStep();
// Gives the game its own state back.
void StopPlayback();
// Start-up: nothing playing, the attract mode's wait from its start.
void ResetPlayback();

// ---- [SECTION] Attract mode

// The title screen waits this many updates (20 seconds) without input before
// the stored replay plays.
constexpr int32_t AttractIdleUpdates = 240;
// Counts one update of the player's live controls; true when the stored
// replay is due to play: the title up, no name to enter, no card, no input
// for the idle time, and a replay to show.
bool AttractDue(const ControlFrame& live);
