// Playing by touch: one finger's gestures turned into the keyboard's moves
// of the update's controls, so a game played by touch steers, records and
// replays exactly as one played with the keys.
//
//   tap (the finger moves less than TapTravel and lifts)  Space: start a
//       game on the title, cycle the piece in play
//   drag sideways  the piece follows the finger, one column per column-width
//       of travel from where the finger came down, as it moves
//   drag down      drop faster for as long as the finger stays down
//
// Only the first finger (touch 0) plays; other fingers change nothing. A
// touch that comes down while the help card shows, the game is paused or a
// replay plays only does what any press does there (closes the card, ends
// the replay) and nothing when it lifts. Gestures are read from where each
// touch began and where it is now, so a finger put down, moved and lifted
// between two updates still counts in full, whatever the frame rate. A
// mouse never plays as a finger: gestures are read only while the first
// touch's last press came from a touch screen.
#pragma once

#include "game/control_frame.h"

// A movement shorter than this (picture pixels, either way) is a tap.
constexpr float TapTravel = 10;

// Forgets the finger being followed.
void InitTouch();
// Adds this update's gestures to c. newTouchSpent: a touch beginning now
// does nothing of its own.
void ReadTouch(ControlFrame& c, bool newTouchSpent);
// Offers the host's name field (where a touch screen's own keyboard comes
// up) while a game's name is wanted on the title, and withdraws it after.
void FollowNameField();
// The name field's rectangle in the picture: around "type your name".
constexpr int32_t NameFieldTop = 292, NameFieldHeight = 36;
