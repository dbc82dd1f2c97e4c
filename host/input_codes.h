// The numbers that carry input from the host to the framework: event codes
// and key codes. The one place where either is defined.
//
// The window host translates its platform's keys into these key codes; the
// framework's input device (framework/input.h) hands the same names on to
// games, so every layer speaks of the arrow keys or the close request by one
// name. Platform-free: nothing here knows of GLFW.
//
// Key codes share one space, 1 to 511: mouse buttons, keyboard keys,
// joystick buttons (256 + 32 x port + button), touches (384 + index), the
// back request and the window's close request. A code names a key, not a
// character: the letter keys are their upper-case letters whatever the shift
// state, and typed characters travel separately as EventCharacter.
#pragma once

#include <cstdint>

// The event codes carried by the key, mouse, touch and motion entry points.
struct QzEventCodes {
  static constexpr int32_t EventKeyDown = 1;
  static constexpr int32_t EventKeyUp = 2;
  static constexpr int32_t EventCharacter = 3;
  static constexpr int32_t EventButtonDown = 4;
  static constexpr int32_t EventButtonUp = 5;
  static constexpr int32_t EventPointerMove = 6;
  static constexpr int32_t EventTouchBegin = 7;
  static constexpr int32_t EventTouchEnd = 8;
  static constexpr int32_t EventTouchMove = 9;
  static constexpr int32_t EventAcceleration = 10;
};

// ---- [SECTION] Key codes: pointer, requests and ranges

constexpr int32_t KeyCodeMouseLeft = 1;
constexpr int32_t KeyCodeMouseRight = 2;
constexpr int32_t KeyCodeMouseMiddle = 3;
constexpr int32_t KeyCodeJoyBase = 256;    // + 32 x port + button
constexpr int32_t KeyCodeTouchBase = 384;  // + touch index
constexpr int32_t KeyCodeBack = 416;
constexpr int32_t KeyCodeClose = 432;
constexpr int32_t KeyCodeCount = 512;  // codes run from 1 to KeyCodeCount - 1

// ---- [SECTION] Key codes: keyboard

constexpr int32_t KeyBackspace = 8;
constexpr int32_t KeyTab = 9;
constexpr int32_t KeyEnter = 13;
constexpr int32_t KeyShift = 16;    // left and right alike
constexpr int32_t KeyControl = 17;  // left and right alike
constexpr int32_t KeyPause = 19;
constexpr int32_t KeyEscape = 27;
constexpr int32_t KeySpace = 32;
constexpr int32_t KeyPageUp = 33;
constexpr int32_t KeyPageDown = 34;
constexpr int32_t KeyEnd = 35;
constexpr int32_t KeyHome = 36;
constexpr int32_t KeyLeft = 37;
constexpr int32_t KeyUp = 38;
constexpr int32_t KeyRight = 39;
constexpr int32_t KeyDown = 40;
constexpr int32_t KeyInsert = 45;
constexpr int32_t KeyDelete = 46;
constexpr int32_t Key0 = 48;  // Key0 + n for digit n
constexpr int32_t KeyA = 65;  // KeyA + n for the n-th letter
constexpr int32_t KeyPad0 = 96;  // KeyPad0 + n for keypad digit n
constexpr int32_t KeyPadMultiply = 106;
constexpr int32_t KeyPadAdd = 107;
constexpr int32_t KeyPadSubtract = 109;
constexpr int32_t KeyPadDecimal = 110;
constexpr int32_t KeyPadDivide = 111;
constexpr int32_t KeyF1 = 112;  // KeyF1 + n - 1 for Fn, up to F12
constexpr int32_t KeySemicolon = 186;
constexpr int32_t KeyEqual = 187;
constexpr int32_t KeyComma = 188;
constexpr int32_t KeyMinus = 189;
constexpr int32_t KeyPeriod = 190;
constexpr int32_t KeySlash = 191;
constexpr int32_t KeyGraveAccent = 192;
constexpr int32_t KeyLeftBracket = 219;
constexpr int32_t KeyBackslash = 220;
constexpr int32_t KeyRightBracket = 221;
constexpr int32_t KeyApostrophe = 222;

// ---- [SECTION] Characters a key press adds

// Navigation keys (page up to down arrow, insert) arrive as characters
// above the 16-bit range, so that they never collide with a typed character.
constexpr int32_t NavigationCharBase = 65536;
// Backspace, tab, enter and escape arrive as characters of their own key
// codes after their key-down; delete arrives as 127.
constexpr int32_t CharBackspace = KeyBackspace;
constexpr int32_t CharTab = KeyTab;
constexpr int32_t CharEnter = KeyEnter;
constexpr int32_t CharEscape = KeyEscape;
constexpr int32_t CharDelete = 127;
