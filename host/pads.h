// Pads in the framework's terms, for every host: one read of a pad, the
// browser's standard mapping turned into it, and the framework's joystick
// arrays filled from it. Plain data; no platform.
#pragma once

#include <cstdint>

#include "runtime/array.h"

// One read of a pad in the framework's terms: the six stick values (left x,
// y, z, right x, y, z; y up, triggers from 0 released to 1 pressed) and its
// buttons in the framework's order (A, B, X, Y, shoulders, back, start,
// d-pad left, up, right, down, stick clicks).
constexpr int32_t MappedButtons = 14;
struct PadReading {
  float sticks[6] = {};
  bool buttons[MappedButtons] = {};
};

// A pad as a browser's Gamepad API reports one in its standard mapping:
// axes left x, left y, right x, right y (y pointing down), buttons A, B, X,
// Y, left and right shoulder, left and right trigger, back, start, left and
// right stick, d-pad up, down, left, right, guide, and each button's value
// (the triggers' travel from 0 to 1).
struct StandardPad {
  static constexpr int32_t AxisCount = 4, ButtonCount = 17;
  float axes[AxisCount] = {};
  bool pressed[ButtonCount] = {};
  float values[ButtonCount] = {};
};

// The standard mapping's pad in the framework's terms.
PadReading ReadStandardPad(const StandardPad& pad);

// Fills the framework's fixed-size joystick records with what fits: stick
// s's x, y and z at index s; buttons past the mapped ones read released.
void FillJoyArrays(const PadReading& pad, Array<float> x, Array<float> y, Array<float> z,
                   Array<bool> buttons);
