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

namespace {

constexpr int32_t KeyM = KeyA + ('m' - 'a');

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
  if (on == gameState.controls.paused) return;
  gameState.controls.paused = on;
  if (on) {
    gameState.controls.pauseStartedAt = AppMillis();
  } else {
    gameState.controls.pausedMillis += AppMillis() - gameState.controls.pauseStartedAt;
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
    int32_t from = gameState.padNameChoice < 0 ? (steps > 0 ? -1 : 0) : gameState.padNameChoice;
    gameState.padNameChoice = ((from + steps) % n + n) % n;
  }
  if (c.Presses(PressPadA) + c.Presses(PressPadRight) > 0 && gameState.padNameChoice >= 0) {
    type(NameAlphabet[gameState.padNameChoice]);
    gameState.padNameChoice = -1;
  }
  if (c.Presses(PressPadB) + c.Presses(PressPadLeft) > 0) {
    gameState.padNameChoice = -1;
    type(CharBackspace);
  }
  if (c.Presses(PressPadStart) > 0) type(CharEnter);
}

}  // namespace

void InitControls() {
  gameState.controls = ControlsMemory();
  gameState.padNameChoice = -1;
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
    if (gameState.enteringName) {
      c.chars.push_back(code);
    } else {
      c.typedAside = true;
    }
  }
  return c;
}

bool ReadHelpCard(const ControlFrame& c) {
  if (!gameState.controls.helpShown && c.Presses(PressKeyF1) == 0 && c.Presses(PressPadBack) == 0)
    return false;
  if (!gameState.controls.helpShown) {
    gameState.controls.helpShown = true;
    gameState.controls.helpPausedGame = !gameState.inTitle && !gameState.controls.paused;
    if (gameState.controls.helpPausedGame) SetPaused(true);
  } else if (c.Held(HeldAnyHit)) {
    gameState.controls.helpShown = false;
    if (gameState.controls.helpPausedGame) SetPaused(false);
    gameState.controls.helpPausedGame = false;
  }
  return true;
}

bool ReadPauseAndSoundSwitch(const ControlFrame& c) {
  // While a name is typed, M is the letter m.
  if (c.soundSwitchPresses > 0 && !gameState.enteringName) SwitchSoundOn(!SoundSwitchedOn());
  bool pauseKey = c.Presses(PressKeyEscape) > 0 || c.Presses(PressKeyPause) > 0 ||
                  c.Presses(PressPadStart) > 0;
  if (gameState.inTitle) {
    SetPaused(false);
  } else if (pauseKey) {
    SetPaused(!gameState.controls.paused);
  }
  return gameState.controls.paused;
}

void ReadPlayControls(const ControlFrame& c) {
  for (int32_t n = ShiftCount(c, PressKeyLeft, PressPadLeft, HeldKeyLeft, HeldPadLeft);
       n > 0 && gameState.pieceColumn > 0; --n)
    ShiftPiece(gameState.pieceColumn - 1);
  for (int32_t n = ShiftCount(c, PressKeyRight, PressPadRight, HeldKeyRight, HeldPadRight);
       n > 0 && gameState.pieceColumn < BoardColumns - 1; --n)
    ShiftPiece(gameState.pieceColumn + 1);
  if (c.Held(HeldKeyDown) || c.Held(HeldPadDown)) gameState.tick = 0;
  if (c.Presses(PressKeySpace) > 0 || c.Presses(PressPadA) + c.Presses(PressPadB) > 0) {
    CyclePiece();
    PlaySoundOn(gameState.sndCycle, 1, 0);
  }
}

bool StartPressed(const ControlFrame& c) {
  if (c.Presses(PressKeySpace) > 0) return true;
  return !gameState.enteringName && c.Presses(PressPadStart) + c.Presses(PressPadA) > 0;
}

void ReadNameEntry(const ControlFrame& c) {
  std::vector<int32_t> typed = c.chars;
  if (gameState.inTitle) PadNameEntry(c, typed);
  for (size_t i = 0; i < typed.size() && gameState.enteringName; ++i) NameEntryStep(typed[i]);
  if (!gameState.enteringName) gameState.padNameChoice = -1;
}

void HoldSoundsForPause() { HoldSounds(gameState.controls.paused); }

int32_t PlayMillis() {
  int32_t now = AppMillis();
  return now - gameState.controls.pausedMillis -
         (gameState.controls.paused ? now - gameState.controls.pauseStartedAt : 0);
}
