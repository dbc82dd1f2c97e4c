// The input device: held keys, key hits and typed characters since the last
// update, pointer, touches, tilt and four joysticks.
//
// Keyboard keys, mouse buttons (1-3), joystick buttons (256 + 32 x port +
// button), touches (384 + index), back (416) and close (432) share one space
// of key codes 1 to 511. The left mouse button (1) and the first touch (384)
// are companions: pressing or releasing one does the same to the other.
// The key codes and the event codes are the host's (host/input_codes.h); this
// header hands their names on to games (KeySpace, KeyLeft, KeyCodeClose,
// c_QzGameEvent::EventKeyDown), so a game never spells a code as a number.
//
// Per update cycle: events accumulate (at most 33 presses and 32 characters;
// the rest are lost), PollJoypads turns joystick buttons into keys, the game
// reads, ClearHits empties hits and characters. Held state, positions and
// tilt persist. Out-of-range codes and touch indexes are ignored by the event
// operations and read as 0 by the queries.
//
// The one device is created by the delegate's start handler and held in the
// collector root inputDevice.
#pragma once

#include <cstdint>

#include "host/input_codes.h"
#include "runtime/array.h"
#include "runtime/gc.h"

// The event codes: the first argument of the key, mouse, touch and motion
// entry points, under the framework's name.
class c_QzGameEvent : public Object, public QzEventCodes {
 private:
  c_QzGameEvent() = delete;  // only carries the constants
};

constexpr int32_t HitQueueLength = 33;
constexpr int32_t CharQueueLength = 32;
constexpr int32_t TouchCount = 32;
constexpr int32_t JoyPortCount = 4;
constexpr int32_t JoyButtonCount = 32;

// One joystick port as last read from the host: two sticks' axes (index 0
// the first stick) and 32 buttons.
class c_JoyState : public Object {
 public:
  ArrayRef<float> axisX;
  ArrayRef<float> axisY;
  ArrayRef<float> axisZ;
  ArrayRef<bool> buttonDown;

  c_JoyState();
  void TraceRefs() override;
};

class c_InputDevice : public Object {
 public:
  ArrayRef<c_JoyState*> joypads;  // one per port
  ArrayRef<bool> keyIsDown;       // held state per key code
  int32_t hitQueueCount = 0;
  ArrayRef<int32_t> hitQueue;     // codes pressed since the last update
  ArrayRef<int32_t> hitCounts;    // presses per code since the last update
  int32_t charReadIndex = 0;
  int32_t charWriteIndex = 0;
  ArrayRef<int32_t> charQueue;
  float pointerX = 0;
  float pointerY = 0;
  float wheelZ = 0;  // z of the last pointer event
  ArrayRef<float> touchXs;
  ArrayRef<float> touchYs;
  // Where each touch began (set by its begin event only), so that a finger
  // put down, moved and lifted between two updates still tells how far it
  // travelled.
  ArrayRef<float> touchBeganXs;
  ArrayRef<float> touchBeganYs;
  // The last press of the first touch's code (384, or its companion, the
  // left mouse button) came from a touch: a game reads touch gestures only
  // then, so a mouse never plays as a finger.
  bool pressedByTouch = false;
  float tiltX = 0;
  float tiltY = 0;
  float tiltZ = 0;

  // All arrays allocated and zero, with a fresh c_JoyState on every port.
  c_InputDevice();
  void TraceRefs() override;

  // Counts one press of code unless the hit queue is full.
  void QueueKeyHit(int32_t code);
  void ApplyKeyEvent(int32_t event, int32_t code);
  void ApplyMouseEvent(int32_t event, int32_t data, float x, float y, float z);
  void ApplyTouchEvent(int32_t event, int32_t index, float x, float y);
  void ApplyMotionEvent(int32_t event, int32_t data, float x, float y, float z);
  // Reads ports 0-3 from the host, stopping at the first absent joystick;
  // that port and the ones after it read released (a pad unplugged while a
  // button was held must not leave the button held).
  void PollJoypads();
  // Forgets the hits and characters of the update that just ran.
  void ClearHits();

  int32_t IsKeyDownOn(int32_t code);
  int32_t KeyHitsOn(int32_t code);
  // The next character typed since the last update, or 0.
  int32_t TakeCharFrom();
  // Characters queued and not yet taken in this update.
  int32_t CharsWaitingOn();

 private:
  void SetKeyDown(int32_t code);
  void SetKeyUp(int32_t code);
  void SetPointer(float x, float y, float z);
  void SetTouch(int32_t index, float x, float y);
  void ReleaseJoypads(int32_t firstPort);
};

extern GlobalRef<c_InputDevice> inputDevice;

// Registers the device made by the delegate's start handler.
void InstallInputDevice(c_InputDevice* device);
// Queries on the installed device; 0 while none is installed.
int32_t KeyIsDown(int32_t code);
int32_t KeyHits(int32_t code);
// Whether anything (a key, a mouse or pad button, a touch) was pressed since
// the last update.
bool AnyKeyHit();
int32_t TakeChar();
// How many typed characters TakeChar still has for this update.
int32_t CharsWaiting();
// Queues a character as if it had been typed (a pad's on-screen typing), so
// it follows exactly the rules of typed characters; dropped when the queue
// is full.
void QueueChar(int32_t code);

// The touch with an index 0..31 as last delivered: where it is now and where
// it began; 0 for an index out of range or while no device is installed.
float TouchX(int32_t index);
float TouchY(int32_t index);
float TouchBeganX(int32_t index);
float TouchBeganY(int32_t index);
// Whether the last press of the first touch came from a touch screen (not
// from its companion, the left mouse button).
bool PressedByTouch();
// Whether the player has a touch screen (the host says so; the desktop's
// never has one).
bool TouchScreen();
// The name field of a touch screen's page: a tap inside the rectangle (the
// picture's pixels) brings up the device's own keyboard, whose characters
// arrive as typed characters; an empty rectangle withdraws it. Hosts with a
// keyboard of their own ignore it.
void OfferTextEntry(int32_t x, int32_t y, int32_t width, int32_t height);

// Joystick buttons, in the order every host fills them; the key code of a
// button on a port is JoyKey(port, button).
enum c_JoyButton : int32_t {
  JoyButtonA = 0,
  JoyButtonB = 1,
  JoyButtonX = 2,
  JoyButtonY = 3,
  JoyButtonLeftShoulder = 4,
  JoyButtonRightShoulder = 5,
  JoyButtonBack = 6,
  JoyButtonStart = 7,
  JoyButtonDpadLeft = 8,
  JoyButtonDpadUp = 9,
  JoyButtonDpadRight = 10,
  JoyButtonDpadDown = 11,
  JoyButtonLeftStick = 12,
  JoyButtonRightStick = 13,
};
int32_t JoyKey(int32_t port, int32_t button);
// A stick's axes on a port as last polled (stick 0 the left, 1 the right):
// x right-positive, y up-positive, z the trigger on that side (0 released,
// 1 fully pressed, for pads the host knows). 0 for a port or stick out of
// range and for a port whose joystick is absent.
float JoyX(int32_t port, int32_t stick);
float JoyY(int32_t port, int32_t stick);
float JoyZ(int32_t port, int32_t stick);
