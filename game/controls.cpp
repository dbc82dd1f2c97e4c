// The player's controls: keyboard and pad, pause, sound switch, pad naming.
#include "game/controls.h"

#include <algorithm>
#include <vector>

#include "framework/app.h"
#include "framework/input.h"
#include "framework/sound.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/playfield.h"
#include "game/touch.h"

bool paused = false;
bool helpShown = false;

namespace {

constexpr int32_t KeyM = KeyA + ('m' - 'a');

bool helpPausedGame = false;  // the card paused the game, and resumes it
int32_t pauseStartedAt = 0;  // AppMillis when the pause began
int32_t pausedMillis = 0;    // time spent in earlier pauses

// Where each port's left stick points, -1, 0 or 1 per axis (x right, y up),
// as of the last update, and whether it moved into that place in this one.
struct StickPlace {
  int32_t x = 0, y = 0;
  bool enteredX = false, enteredY = false;
};
StickPlace sticks[JoyPortCount];

int32_t Direction(float value) {
  return value <= -StickDeadZone ? -1 : value >= StickDeadZone ? 1 : 0;
}

void SampleSticks() {
  for (int32_t port = 0; port < JoyPortCount; ++port) {
    StickPlace& s = sticks[port];
    int32_t x = Direction(JoyX(port, 0)), y = Direction(JoyY(port, 0));
    s.enteredX = x != 0 && x != s.x;
    s.enteredY = y != 0 && y != s.y;
    s.x = x;
    s.y = y;
  }
}

// Presses of a pad button on any port since the last update.
int32_t PadHits(int32_t button) {
  int32_t hits = 0;
  for (int32_t port = 0; port < JoyPortCount; ++port) hits += KeyHits(JoyKey(port, button));
  return hits;
}

bool PadHeld(int32_t button) {
  for (int32_t port = 0; port < JoyPortCount; ++port)
    if (KeyIsDown(JoyKey(port, button))) return true;
  return false;
}

// One direction of the pad: its d-pad button, or the left stick along one
// axis towards sign.
struct PadDirection {
  int32_t button;
  bool horizontal;
  int32_t sign;
};
constexpr PadDirection PadLeft{JoyButtonDpadLeft, true, -1};
constexpr PadDirection PadRight{JoyButtonDpadRight, true, 1};
constexpr PadDirection PadUp{JoyButtonDpadUp, false, 1};
constexpr PadDirection PadDown{JoyButtonDpadDown, false, -1};

int32_t DirectionPresses(const PadDirection& d) {
  int32_t presses = PadHits(d.button);
  for (const StickPlace& s : sticks) {
    if (d.horizontal && s.enteredX && s.x == d.sign) ++presses;
    if (!d.horizontal && s.enteredY && s.y == d.sign) ++presses;
  }
  return presses;
}

bool DirectionHeld(const PadDirection& d) {
  if (PadHeld(d.button)) return true;
  for (const StickPlace& s : sticks)
    if ((d.horizontal ? s.x : s.y) == d.sign) return true;
  return false;
}

void SetHeld(ControlFrame& frame, HeldControl control, bool held) {
  if (held) frame.held |= 1u << control;
}

// A held key or direction moves once per update, as designed; presses seen
// since the last update move once each, so a tap between two updates counts.
int32_t ShiftCount(const ControlFrame& c, PressControl key, PressControl pad, HeldControl keyHeld,
                   HeldControl padHeld) {
  int32_t presses = c.Presses(key) + c.Presses(pad);
  bool held = c.Held(keyHeld) || c.Held(padHeld);
  return std::max(presses, held ? 1 : 0);
}

void SetPaused(bool on) {
  if (on == paused) return;
  paused = on;
  if (on) {
    pauseStartedAt = AppMillis();
  } else {
    pausedMillis += AppMillis() - pauseStartedAt;
  }
  HoldSounds(on);
}

// The pad's name entry: up and down choose the character, A or right takes
// it, B or left removes the last one, Start accepts. Everything goes into the
// update's typed characters, so the typed-name rules apply unchanged.
void PadNameEntry(const ControlFrame& c, std::vector<int32_t>& typed) {
  auto type = [&typed](int32_t code) {
    if (static_cast<int32_t>(typed.size()) < CharQueueLength) typed.push_back(code);
  };
  int32_t steps = c.Presses(PressPadUp) - c.Presses(PressPadDown);
  if (steps != 0) {
    int32_t n = NameAlphabetLength;
    int32_t from = padNameChoice < 0 ? (steps > 0 ? -1 : 0) : padNameChoice;
    padNameChoice = ((from + steps) % n + n) % n;
  }
  if (c.Presses(PressPadA) + c.Presses(PressPadRight) > 0 && padNameChoice >= 0) {
    type(NameAlphabet[padNameChoice]);
    padNameChoice = -1;
  }
  if (c.Presses(PressPadB) + c.Presses(PressPadLeft) > 0) {
    padNameChoice = -1;
    type(CharBackspace);
  }
  if (c.Presses(PressPadStart) > 0) type(CharEnter);
}

}  // namespace

void InitControls() {
  paused = false;
  helpShown = false;
  helpPausedGame = false;
  pauseStartedAt = 0;
  pausedMillis = 0;
  padNameChoice = -1;
  for (StickPlace& s : sticks) s = StickPlace();
  InitTouch();
  HoldSounds(false);
}

ControlFrame SampleControls() {
  SampleSticks();
  ControlFrame c;
  SetHeld(c, HeldKeyLeft, KeyIsDown(KeyLeft) != 0);
  SetHeld(c, HeldKeyRight, KeyIsDown(KeyRight) != 0);
  SetHeld(c, HeldKeyDown, KeyIsDown(KeyDown) != 0);
  SetHeld(c, HeldPadLeft, DirectionHeld(PadLeft));
  SetHeld(c, HeldPadRight, DirectionHeld(PadRight));
  SetHeld(c, HeldPadDown, DirectionHeld(PadDown));
  SetHeld(c, HeldAnyHit, AnyKeyHit());
  c.AddPresses(PressKeyLeft, KeyHits(KeyLeft));
  c.AddPresses(PressKeyRight, KeyHits(KeyRight));
  c.AddPresses(PressKeySpace, KeyHits(KeySpace));
  c.AddPresses(PressKeyEscape, KeyHits(KeyEscape));
  c.AddPresses(PressKeyPause, KeyHits(KeyPause));
  c.AddPresses(PressKeyF1, KeyHits(KeyF1));
  c.AddPresses(PressPadLeft, DirectionPresses(PadLeft));
  c.AddPresses(PressPadRight, DirectionPresses(PadRight));
  c.AddPresses(PressPadUp, DirectionPresses(PadUp));
  c.AddPresses(PressPadDown, DirectionPresses(PadDown));
  c.AddPresses(PressPadA, PadHits(JoyButtonA));
  c.AddPresses(PressPadB, PadHits(JoyButtonB));
  c.AddPresses(PressPadStart, PadHits(JoyButtonStart));
  c.AddPresses(PressPadBack, PadHits(JoyButtonBack));
  c.soundSwitchPresses = KeyHits(KeyM);
  // Characters matter only to a name being typed; the others are dropped as
  // the end of the update would drop them. An upper-case letter (Shift,
  // Caps Lock, a phone keyboard's capital) is its lower-case letter.
  while (CharsWaiting() > 0) {
    int32_t code = TakeChar();
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    if (enteringName) {
      c.chars.push_back(code);
    } else {
      c.typedAside = true;
    }
  }
  return c;
}

bool ReadHelpCard(const ControlFrame& c) {
  if (!helpShown && c.Presses(PressKeyF1) == 0 && c.Presses(PressPadBack) == 0) return false;
  if (!helpShown) {
    helpShown = true;
    helpPausedGame = !inTitle && !paused;
    if (helpPausedGame) SetPaused(true);
  } else if (c.Held(HeldAnyHit)) {
    helpShown = false;
    if (helpPausedGame) SetPaused(false);
    helpPausedGame = false;
  }
  return true;
}

bool ReadPauseAndSoundSwitch(const ControlFrame& c) {
  // While a name is typed, M is the letter m.
  if (c.soundSwitchPresses > 0 && !enteringName) SwitchSoundOn(!SoundSwitchedOn());
  bool pauseKey = c.Presses(PressKeyEscape) > 0 || c.Presses(PressKeyPause) > 0 ||
                  c.Presses(PressPadStart) > 0;
  if (inTitle) {
    SetPaused(false);
  } else if (pauseKey) {
    SetPaused(!paused);
  }
  return paused;
}

void ReadPlayControls(const ControlFrame& c) {
  for (int32_t n = ShiftCount(c, PressKeyLeft, PressPadLeft, HeldKeyLeft, HeldPadLeft);
       n > 0 && pieceColumn > 0; --n)
    ShiftPiece(pieceColumn - 1);
  for (int32_t n = ShiftCount(c, PressKeyRight, PressPadRight, HeldKeyRight, HeldPadRight);
       n > 0 && pieceColumn < BoardColumns - 1; --n)
    ShiftPiece(pieceColumn + 1);
  if (c.Held(HeldKeyDown) || c.Held(HeldPadDown)) tick = 0;
  if (c.Presses(PressKeySpace) > 0 || c.Presses(PressPadA) + c.Presses(PressPadB) > 0) {
    CyclePiece();
    PlaySoundOn(sndCycle, 1, 0);
  }
}

bool StartPressed(const ControlFrame& c) {
  if (c.Presses(PressKeySpace) > 0) return true;
  return !enteringName && c.Presses(PressPadStart) + c.Presses(PressPadA) > 0;
}

void ReadNameEntry(const ControlFrame& c) {
  std::vector<int32_t> typed = c.chars;
  if (inTitle) PadNameEntry(c, typed);
  for (size_t i = 0; i < typed.size() && enteringName; ++i) NameEntryStep(typed[i]);
  if (!enteringName) padNameChoice = -1;
}

ControlsMemory SaveControls() {
  ControlsMemory m;
  m.paused = paused;
  m.helpShown = helpShown;
  m.helpPausedGame = helpPausedGame;
  m.padNameChoice = padNameChoice;
  m.pauseStartedAt = pauseStartedAt;
  m.pausedMillis = pausedMillis;
  return m;
}

void RestoreControls(const ControlsMemory& m) {
  HoldSounds(m.paused);
  paused = m.paused;
  helpShown = m.helpShown;
  helpPausedGame = m.helpPausedGame;
  padNameChoice = m.padNameChoice;
  pauseStartedAt = m.pauseStartedAt;
  pausedMillis = m.pausedMillis;
}

int32_t PlayMillis() {
  int32_t now = AppMillis();
  return now - pausedMillis - (paused ? now - pauseStartedAt : 0);
}
