// One finger's gestures, followed from update to update.
#include "game/touch.h"

#include <cmath>

#include "framework/app.h"
#include "framework/input.h"
#include "game/game_state.h"
#include "game/identity.h"
#include "game/screens.h"

namespace {

// The finger being followed: where it came down, the columns its travel has
// moved the piece so far, and what it has turned out to be.
struct Finger {
  bool active = false;
  bool spent = false;     // came down where it does nothing of its own
  bool mayTap = true;     // has stayed within TapTravel
  bool dropping = false;  // dragged down: drops while down
  float fromX = 0, fromY = 0;
  int32_t columns = 0;
};
Finger finger;

bool nameFieldOffered = false;

}  // namespace

void InitTouch() { finger = Finger(); }

void ReadTouch(ControlFrame& c, bool newTouchSpent) {
  constexpr int32_t Key = KeyCodeTouchBase;
  if (!PressedByTouch()) {
    finger = Finger();
    return;
  }
  int32_t began = KeyHits(Key);
  bool down = KeyIsDown(Key) != 0;
  if (began > 0) {
    // Whole touches before the last one in this update are quick taps.
    if (!newTouchSpent && began > 1) c.AddPresses(PressKeySpace, began - 1);
    finger = Finger();
    finger.active = true;
    finger.spent = newTouchSpent;
    finger.fromX = TouchBeganX(0);
    finger.fromY = TouchBeganY(0);
  }
  if (!finger.active) return;
  float dx = TouchX(0) - finger.fromX, dy = TouchY(0) - finger.fromY;
  if (std::fabs(dx) >= TapTravel || std::fabs(dy) >= TapTravel) finger.mayTap = false;
  if (!finger.spent) {
    // The piece stays under the finger: it changes column once the finger
    // has crossed half of the next one.
    int32_t columns = static_cast<int32_t>(std::lround(dx / CellSize));
    if (columns > finger.columns) c.AddPresses(PressKeyRight, columns - finger.columns);
    if (columns < finger.columns) c.AddPresses(PressKeyLeft, finger.columns - columns);
    finger.columns = columns;
    if (down && dy >= CellSize / 2 && dy > std::fabs(dx)) finger.dropping = true;
    if (down && finger.dropping) c.held |= 1u << HeldKeyDown;
    if (!down && finger.mayTap) c.AddPresses(PressKeySpace, 1);
  }
  if (!down) finger.active = false;
}

void FollowNameField() {
  bool wanted = gameState.enteringName && gameState.inTitle;
  if (wanted == nameFieldOffered) return;
  nameFieldOffered = wanted;
  if (wanted) {
    OfferTextEntry(0, NameFieldTop, TumblewickIdentity.width, NameFieldHeight);
  } else {
    OfferTextEntry(0, 0, 0, 0);
  }
}
