// The player's controls: keyboard and pad, pause, sound switch, pad naming.
#include "game/controls.h"

#include <algorithm>
#include <cstring>

#include "framework/app.h"
#include "framework/input.h"
#include "framework/sound.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/playfield.h"

bool paused = false;
bool helpShown = false;
int32_t padNameChoice = -1;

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

// A held key or direction moves once per update, as designed; presses seen
// since the last update move once each, so a tap between two updates counts.
int32_t ShiftCount(int32_t key, const PadDirection& d) {
  int32_t presses = KeyHits(key) + DirectionPresses(d);
  bool held = KeyIsDown(key) != 0 || DirectionHeld(d);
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

int32_t AlphabetLength() { return static_cast<int32_t>(std::strlen(NameAlphabet)); }

// The pad's name entry: up and down choose the character, A or right takes
// it, B or left removes the last one, Start accepts. Everything goes through
// the typed-character queue, so the typed-name rules apply unchanged.
void PadNameEntry() {
  int32_t steps = DirectionPresses(PadUp) - DirectionPresses(PadDown);
  if (steps != 0) {
    int32_t n = AlphabetLength();
    int32_t from = padNameChoice < 0 ? (steps > 0 ? -1 : 0) : padNameChoice;
    padNameChoice = ((from + steps) % n + n) % n;
  }
  if (PadHits(JoyButtonA) + DirectionPresses(PadRight) > 0 && padNameChoice >= 0) {
    QueueChar(NameAlphabet[padNameChoice]);
    padNameChoice = -1;
  }
  if (PadHits(JoyButtonB) + DirectionPresses(PadLeft) > 0) {
    padNameChoice = -1;
    QueueChar(CharBackspace);
  }
  if (PadHits(JoyButtonStart) > 0) QueueChar(CharEnter);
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
  HoldSounds(false);
}

bool ReadHelpCard() {
  if (!helpShown && KeyHits(KeyF1) == 0 && PadHits(JoyButtonBack) == 0) return false;
  // A stick pushed while the card shows must not count as a move after it.
  SampleSticks();
  if (!helpShown) {
    helpShown = true;
    helpPausedGame = !inTitle && !paused;
    if (helpPausedGame) SetPaused(true);
  } else if (AnyKeyHit()) {
    helpShown = false;
    if (helpPausedGame) SetPaused(false);
    helpPausedGame = false;
  }
  return true;
}

bool ReadPauseAndSoundSwitch() {
  SampleSticks();
  // While a name is typed, M is the letter m.
  if (KeyHits(KeyM) > 0 && !enteringName) SwitchSoundOn(!SoundSwitchedOn());
  bool pauseKey = KeyHits(KeyEscape) > 0 || KeyHits(KeyPause) > 0 || PadHits(JoyButtonStart) > 0;
  if (inTitle) {
    SetPaused(false);
  } else if (pauseKey) {
    SetPaused(!paused);
  }
  return paused;
}

void ReadPlayControls() {
  for (int32_t n = ShiftCount(KeyLeft, PadLeft); n > 0 && pieceColumn > 0; --n)
    ShiftPiece(pieceColumn - 1);
  for (int32_t n = ShiftCount(KeyRight, PadRight); n > 0 && pieceColumn < BoardColumns - 1; --n)
    ShiftPiece(pieceColumn + 1);
  if (KeyIsDown(KeyDown) || DirectionHeld(PadDown)) tick = 0;
  if (KeyHits(KeySpace) > 0 || PadHits(JoyButtonA) + PadHits(JoyButtonB) > 0) {
    CyclePiece();
    PlaySoundOn(sndCycle, 1, 0);
  }
}

bool StartPressed() {
  if (KeyHits(KeySpace) > 0) return true;
  return !enteringName && PadHits(JoyButtonStart) + PadHits(JoyButtonA) > 0;
}

void ReadNameEntry() {
  if (inTitle) PadNameEntry();
  while (enteringName && CharsWaiting() > 0) NameEntryStep();
  if (!enteringName) padNameChoice = -1;
}

int32_t PlayMillis() {
  int32_t now = AppMillis();
  return now - pausedMillis - (paused ? now - pauseStartedAt : 0);
}
