// [SECTION] Joystick state
// [SECTION] Construction and tracing
// [SECTION] Key, character, pointer, touch and motion events
// [SECTION] Joysticks and the update cycle
// [SECTION] Queries and the framework functions
#include "framework/input.h"

#include "framework/app.h"

namespace {
// Turns host events and polled joysticks into state that the game can query. Keys, mouse buttons,
// touches and joystick buttons share one table of codes, keyIsDown, and their presses pass through
// QueueKeyHit; characters wait in a queue of their own. Hits and characters gather until
// ClearHits, while held keys outlast it. The free functions at the end read the one installed
// device or ask the host.
bool InKeyRange(int32_t code) { return code >= 0 && code < KeyCodeCount; }
// Code 0 can be stored, for instance by mouse button -1, but the queries answer 0 for it.
bool IsQueryable(int32_t code) { return code >= 1 && code < KeyCodeCount; }
}  // namespace

// Null until InstallInputDevice sets it; the functions below that read it test for that first.
GlobalRef<c_InputDevice> inputDevice;

// ---- [SECTION] Joystick state

c_JoyState::c_JoyState()
    : axisX(Array<float>::NewArray(2)),
      axisY(Array<float>::NewArray(2)),
      axisZ(Array<float>::NewArray(2)),
      buttonDown(Array<bool>::NewArray(JoyButtonCount)) {}

void c_JoyState::TraceRefs() {
  Object::TraceRefs();
  axisX.Trace();
  axisY.Trace();
  axisZ.Trace();
  buttonDown.Trace();
}

// ---- [SECTION] Construction and tracing

c_InputDevice::c_InputDevice()
    : joypads(Array<c_JoyState*>::NewArray(JoyPortCount)),
      keyIsDown(Array<bool>::NewArray(KeyCodeCount)),
      hitQueue(Array<int32_t>::NewArray(HitQueueLength)),
      hitCounts(Array<int32_t>::NewArray(KeyCodeCount)),
      charQueue(Array<int32_t>::NewArray(CharQueueLength)),
      touchXs(Array<float>::NewArray(TouchCount)),
      touchYs(Array<float>::NewArray(TouchCount)),
      touchBeganXs(Array<float>::NewArray(TouchCount)),
      touchBeganYs(Array<float>::NewArray(TouchCount)) {
  // The device is still white here, and so are the new states: the stores
  // need no more than the slots' own barrier.
  for (int32_t port = 0; port < JoyPortCount; ++port) joypads[port] = GcNew<c_JoyState>();
}

void c_InputDevice::TraceRefs() {
  Object::TraceRefs();
  joypads.Trace();
  keyIsDown.Trace();
  hitQueue.Trace();
  hitCounts.Trace();
  charQueue.Trace();
  touchXs.Trace();
  touchYs.Trace();
  touchBeganXs.Trace();
  touchBeganYs.Trace();
}

// ---- [SECTION] Key, character, pointer, touch and motion events

void c_InputDevice::QueueKeyHit(int32_t code) {
  // The count and the queue entry are made together or not at all. ClearHits finds the counts to
  // reset by walking the queue, so a count raised without an entry would never return to zero.
  if (hitQueueCount >= HitQueueLength || !InKeyRange(code)) return;
  hitCounts[code] += 1;
  hitQueue[hitQueueCount] = code;
  hitQueueCount += 1;
}

// A press counts once: repeats of a held key are not presses.
void c_InputDevice::SetKeyDown(int32_t code) {
  if (keyIsDown[code]) return;
  keyIsDown[code] = true;
  QueueKeyHit(code);
  // The left mouse button and the first touch stand for each other: pressing either sets both down
  // and queues one hit for each. The companion is set directly, because calling SetKeyDown for it
  // would come back to the first code and count that twice.
  int32_t companion = code == KeyCodeMouseLeft   ? KeyCodeTouchBase
                      : code == KeyCodeTouchBase ? KeyCodeMouseLeft
                                                 : 0;
  if (companion != 0) {
    keyIsDown[companion] = true;
    QueueKeyHit(companion);
  }
}

void c_InputDevice::SetKeyUp(int32_t code) {
  if (!keyIsDown[code]) return;
  keyIsDown[code] = false;
  // The pair is released together, so a later release of the other one finds it up already and
  // does nothing.
  if (code == KeyCodeMouseLeft) keyIsDown[KeyCodeTouchBase] = false;
  if (code == KeyCodeTouchBase) keyIsDown[KeyCodeMouseLeft] = false;
}

// Mouse and touch events arrive here too, as key codes. SetKeyDown and SetKeyUp do not test the
// range themselves, so it is tested here.
void c_InputDevice::ApplyKeyEvent(int32_t event, int32_t code) {
  switch (event) {
    case c_QzGameEvent::EventKeyDown:
      if (InKeyRange(code)) SetKeyDown(code);
      break;
    case c_QzGameEvent::EventKeyUp:
      if (InKeyRange(code)) SetKeyUp(code);
      break;
    case c_QzGameEvent::EventCharacter:
      // Stored as it comes: navigation keys arrive as NavigationCharBase + key code.
      if (charWriteIndex < CharQueueLength) {
        // The write index does not wrap, so taking characters makes no room: once the queue is
        // full, new ones are dropped until ClearHits.
        charQueue[charWriteIndex] = code;
        charWriteIndex += 1;
      }
      break;
    default:
      break;
  }
}

void c_InputDevice::SetPointer(float x, float y, float z) {
  pointerX = x;
  pointerY = y;
  wheelZ = z;
  // The mouse also moves touch 0, as SetTouch moves the pointer for touch 0, so a game can read
  // either one.
  touchXs[0] = x;
  touchYs[0] = y;
}

void c_InputDevice::ApplyMouseEvent(int32_t event, int32_t data, float x, float y, float z) {
  // Buttons 0, 1, 2 are key codes 1, 2, 3; the range test comes first so
  // that data + 1 cannot overflow.
  bool buttonInRange = data >= -1 && data < KeyCodeCount - 1;
  switch (event) {
    case c_QzGameEvent::EventButtonDown:
      // Only the left button and touch 0 change this flag, so it tells which of the two pressed
      // last.
      if (data == 0) pressedByTouch = false;
      if (buttonInRange) ApplyKeyEvent(c_QzGameEvent::EventKeyDown, data + 1);
      SetPointer(x, y, z);
      break;
    case c_QzGameEvent::EventButtonUp:
      // The position that comes with a release is not stored; the pointer stays where the last
      // press or move put it.
      if (buttonInRange) ApplyKeyEvent(c_QzGameEvent::EventKeyUp, data + 1);
      break;
    case c_QzGameEvent::EventPointerMove:
      SetPointer(x, y, z);
      break;
    default:
      break;
  }
}

void c_InputDevice::SetTouch(int32_t index, float x, float y) {
  touchXs[index] = x;
  touchYs[index] = y;
  if (index == 0) {
    pointerX = x;
    pointerY = y;
  }
}

void c_InputDevice::ApplyTouchEvent(int32_t event, int32_t index, float x, float y) {
  if (index < 0 || index >= TouchCount) return;
  switch (event) {
    case c_QzGameEvent::EventTouchBegin:
      if (index == 0) pressedByTouch = true;
      ApplyKeyEvent(c_QzGameEvent::EventKeyDown, KeyCodeTouchBase + index);
      SetTouch(index, x, y);
      // Moves leave the starting point alone, so a drag can be measured from it: begun at 100 and
      // now at 130 is 30 to the right.
      touchBeganXs[index] = x;
      touchBeganYs[index] = y;
      break;
    case c_QzGameEvent::EventTouchEnd:
      ApplyKeyEvent(c_QzGameEvent::EventKeyUp, KeyCodeTouchBase + index);
      break;
    case c_QzGameEvent::EventTouchMove:
      SetTouch(index, x, y);
      break;
    default:
      break;
  }
}

void c_InputDevice::ApplyMotionEvent(int32_t event, int32_t data, float x, float y, float z) {
  (void)data;
  if (event != c_QzGameEvent::EventAcceleration) return;
  tiltX = x;
  tiltY = y;
  tiltZ = z;
}

// ---- [SECTION] Joysticks and the update cycle

void c_InputDevice::PollJoypads() {
  for (int32_t port = 0; port < JoyPortCount; ++port) {
    c_JoyState* joy = joypads[port];
    // The first port that cannot be read ends the poll, and it and all later ports are set to
    // rest.
    if (!gameHost->ReadJoystick(port, joy->axisX, joy->axisY, joy->axisZ, joy->buttonDown)) {
      ReleaseJoypads(port);
      return;
    }
    for (int32_t b = 0; b < JoyButtonCount; ++b) {
      int32_t code = KeyCodeJoyBase + JoyButtonCount * port + b;
      // keyIsDown still holds the previous poll's state, so a hit is queued only on the change:
      // up, down, down, up gives one hit.
      if (!joy->buttonDown[b]) {
        keyIsDown[code] = false;
      } else if (!keyIsDown[code]) {
        keyIsDown[code] = true;
        QueueKeyHit(code);
      }
    }
  }
}

// Ports without a joystick read as at rest: no stick deflected, no button
// held. With no joystick ever connected this changes nothing.
void c_InputDevice::ReleaseJoypads(int32_t firstPort) {
  for (int32_t port = firstPort; port < JoyPortCount; ++port) {
    c_JoyState* joy = joypads[port];
    for (int32_t stick = 0; stick < 2; ++stick) {
      joy->axisX[stick] = 0;
      joy->axisY[stick] = 0;
      joy->axisZ[stick] = 0;
    }
    for (int32_t b = 0; b < JoyButtonCount; ++b) {
      joy->buttonDown[b] = false;
      // Clearing the key as well means that a button held when the joystick returns counts as a
      // new press.
      keyIsDown[KeyCodeJoyBase + JoyButtonCount * port + b] = false;
    }
  }
}

void c_InputDevice::ClearHits() {
  // Resets just the codes that were hit, so this must run before hitQueueCount is cleared. A code
  // queued twice is simply zeroed twice.
  for (int32_t i = 0; i < hitQueueCount; ++i) hitCounts[hitQueue[i]] = 0;
  hitQueueCount = 0;
  charReadIndex = 0;
  charWriteIndex = 0;
}

// ---- [SECTION] Queries and the framework functions

int32_t c_InputDevice::IsKeyDownOn(int32_t code) {
  return IsQueryable(code) && keyIsDown[code] ? 1 : 0;
}

int32_t c_InputDevice::KeyHitsOn(int32_t code) { return IsQueryable(code) ? hitCounts[code] : 0; }

int32_t c_InputDevice::TakeCharFrom() {
  // The read index stops at the write index, so CharsWaitingOn is never negative. A queued code 0
  // also returns 0; the waiting count tells it from an empty queue.
  if (charReadIndex == charWriteIndex) return 0;
  int32_t c = charQueue[charReadIndex];
  charReadIndex += 1;
  return c;
}

int32_t c_InputDevice::CharsWaitingOn() { return charWriteIndex - charReadIndex; }

void InstallInputDevice(c_InputDevice* device) { inputDevice = device; }

int32_t KeyIsDown(int32_t code) { return inputDevice ? inputDevice->IsKeyDownOn(code) : 0; }

int32_t KeyHits(int32_t code) { return inputDevice ? inputDevice->KeyHitsOn(code) : 0; }

// Counts presses of mouse buttons, touches and joystick buttons too, since they share the queue.
bool AnyKeyHit() { return inputDevice && inputDevice->hitQueueCount > 0; }

int32_t TakeChar() { return inputDevice ? inputDevice->TakeCharFrom() : 0; }

int32_t CharsWaiting() { return inputDevice ? inputDevice->CharsWaitingOn() : 0; }

void QueueChar(int32_t code) {
  if (inputDevice) inputDevice->ApplyKeyEvent(c_QzGameEvent::EventCharacter, code);
}

namespace {
// The member pointer picks one of the four touch arrays, so the device and index tests stand in
// one place.
float TouchPlace(int32_t index, ArrayRef<float> c_InputDevice::*place) {
  if (!inputDevice || index < 0 || index >= TouchCount) return 0;
  c_InputDevice* device = inputDevice;
  return (device->*place)[index];
}
}  // namespace

float TouchX(int32_t index) { return TouchPlace(index, &c_InputDevice::touchXs); }
float TouchY(int32_t index) { return TouchPlace(index, &c_InputDevice::touchYs); }
float TouchBeganX(int32_t index) { return TouchPlace(index, &c_InputDevice::touchBeganXs); }
float TouchBeganY(int32_t index) { return TouchPlace(index, &c_InputDevice::touchBeganYs); }
bool PressedByTouch() { return inputDevice && inputDevice->pressedByTouch; }

bool TouchScreen() { return gameHost->HasTouchScreen(); }

void OfferTextEntry(int32_t x, int32_t y, int32_t width, int32_t height) {
  gameHost->OfferTextEntry(x, y, width, height);
}

// Must match the codes PollJoypads sets. The arguments are not tested: button JoyButtonCount on
// port 0 gives the code of button 0 on port 1.
int32_t JoyKey(int32_t port, int32_t button) {
  return KeyCodeJoyBase + JoyButtonCount * port + button;
}

namespace {
float JoyAxis(int32_t port, int32_t stick, ArrayRef<float> c_JoyState::*axis) {
  // Each axis array has two entries, hence sticks 0 and 1; anything else reads as a stick at rest.
  if (!inputDevice || port < 0 || port >= JoyPortCount || stick < 0 || stick > 1) return 0;
  return (inputDevice->joypads[port]->*axis)[stick];
}
}  // namespace

float JoyX(int32_t port, int32_t stick) { return JoyAxis(port, stick, &c_JoyState::axisX); }
float JoyY(int32_t port, int32_t stick) { return JoyAxis(port, stick, &c_JoyState::axisY); }
float JoyZ(int32_t port, int32_t stick) { return JoyAxis(port, stick, &c_JoyState::axisZ); }
