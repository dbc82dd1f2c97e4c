// The controls as the game reads them in one update: keyboard and pads
// already merged and turned into the game's own moves, presses counted and
// typed characters in order. Plain data.
//
// Every update starts by sampling one frame from the input device (or, while
// a replay shows, by taking the recorded one); the game then reads only the
// frame. So a recorded sequence of frames drives the game exactly as the
// player did.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Held through the update: bit (1 << Held...) of ControlFrame::held.
enum HeldControl : int32_t {
  HeldKeyLeft,
  HeldKeyRight,
  HeldKeyDown,
  HeldPadLeft,   // the d-pad's button or the left stick, on any port
  HeldPadRight,
  HeldPadDown,
  HeldAnyHit,    // anything (key, button, click, touch) was pressed
  HeldControlCount
};

// Presses since the last update: an index into ControlFrame::presses.
enum PressControl : int32_t {
  PressKeyLeft,
  PressKeyRight,
  PressKeySpace,
  PressKeyEscape,
  PressKeyPause,
  PressKeyF1,
  PressPadLeft,   // d-pad presses and the left stick entering that side
  PressPadRight,
  PressPadUp,
  PressPadDown,
  PressPadA,
  PressPadB,
  PressPadStart,
  PressPadBack,
  PressControlCount
};

// More presses of one control than fit in an update's queues are not kept.
constexpr int32_t MostPresses = 255;

struct ControlFrame {
  uint32_t held = 0;
  uint8_t presses[PressControlCount] = {};
  // Characters typed (or chosen with a pad) for a name being entered, in
  // order; empty while no name is entered.
  std::vector<int32_t> chars;
  // M: the player's sound switch, which belongs to the player and not to
  // the game, so it is never recorded.
  int32_t soundSwitchPresses = 0;
  // Characters typed with no name to enter: input all the same, never
  // recorded.
  bool typedAside = false;

  bool Held(HeldControl c) const { return (held >> c) & 1u; }
  int32_t Presses(PressControl c) const { return presses[c]; }
  // Counts n more presses of c, keeping at most MostPresses.
  void AddPresses(PressControl c, int32_t n) {
    presses[c] = static_cast<uint8_t>(std::min(Presses(c) + n, MostPresses));
  }
  // Anything a player did in this update (used to tell idle from not).
  bool AnyInput() const {
    if (Held(HeldAnyHit) || !chars.empty() || soundSwitchPresses > 0 || typedAside) return true;
    for (uint8_t p : presses)
      if (p > 0) return true;
    return false;
  }
  // What a recording keeps of two frames is the same.
  bool SameRecorded(const ControlFrame& o) const {
    if (held != o.held || chars != o.chars) return false;
    for (int32_t i = 0; i < PressControlCount; ++i)
      if (presses[i] != o.presses[i]) return false;
    return true;
  }
};
