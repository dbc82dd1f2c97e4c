// How the player steers the game: keyboard and gamepad during play, the
// start of a game, name entry by pad, the pause and the sound switch.
//
// Keyboard and pad lead to the same moves. A shift comes from a held key or
// pad direction (one column per update, the designed repeat) or from a press
// seen since the last update (a tap shorter than an update still moves the
// piece once). Every joystick port plays.
//
// While paused, no update of the game runs: nothing falls, the tick and the
// birds' clock stand still, the sounds are held, and only the pause keys and
// the sound switch are read. The pause and the sound switch last for the run;
// neither is saved.
#pragma once

#include <cstdint>

#include "game/control_frame.h"

// The pause and the help card (F1 or a pad's Back; a game in play is paused
// under it) are gameState.controls (game_state.h), so a replay shown in
// between gives them back with the rest of the state.

// A stick counts as pushed past this much of its travel.
constexpr float StickDeadZone = 0.5f;

// Resets the pause, the pad's stick memory and its name choice (the sound
// switch belongs to the framework and lasts for the run).
void InitControls();

// The controls of this update from the input device (the sticks' places
// remembered for the next): what every Read... below reads.
ControlFrame SampleControls();

// The help card: F1 or a pad's Back shows it; while it shows, the first
// key, button or click closes it and does nothing else (a game the card
// paused goes on). True while the card shows or has just closed: the rest
// of the update must not run.
bool ReadHelpCard(const ControlFrame& c);
// The pause keys and the sound switch. True while the game is paused: the
// rest of the update must not run.
bool ReadPauseAndSoundSwitch(const ControlFrame& c);
// Shifts, faster drop and cycling for a game in play.
void ReadPlayControls(const ControlFrame& c);
// Space, or a pad's Start or A when no name is being entered.
bool StartPressed(const ControlFrame& c);
// Pad editing of the name, then every character typed in this update, in
// order, until the name is accepted.
void ReadNameEntry(const ControlFrame& c);

// The sounds held or not to match the pause in gameState: after the state
// is given back whole.
void HoldSoundsForPause();

// The millisecond clock less the time spent paused: the game's own timers
// (the birds) run on it so that a pause stops them.
int32_t PlayMillis();
