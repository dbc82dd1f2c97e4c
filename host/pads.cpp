// Pads in the framework's terms.
#include "host/pads.h"

namespace {

constexpr int32_t JoystickButtonSlots = 32;

// The standard mapping's button for each of the framework's, in its order.
constexpr int32_t StandardButtonFor[MappedButtons] = {
    0, 1, 2, 3,     // A, B, X, Y
    4, 5,           // shoulders
    8, 9,           // back, start
    14, 12, 15, 13,  // d-pad left, up, right, down
    10, 11,         // stick clicks
};
constexpr int32_t LeftTrigger = 6, RightTrigger = 7;

}  // namespace

PadReading ReadStandardPad(const StandardPad& pad) {
  PadReading out;
  out.sticks[0] = pad.axes[0];
  out.sticks[1] = -pad.axes[1];
  out.sticks[2] = pad.values[LeftTrigger];
  out.sticks[3] = pad.axes[2];
  out.sticks[4] = -pad.axes[3];
  out.sticks[5] = pad.values[RightTrigger];
  for (int32_t k = 0; k < MappedButtons; ++k) out.buttons[k] = pad.pressed[StandardButtonFor[k]];
  return out;
}

// The framework's fixed-size records take what fits: stick s's x, y and z
// at index s, the buttons past the mapped ones released.
void FillJoyArrays(const PadReading& pad, Array<float> x, Array<float> y, Array<float> z,
                   Array<bool> buttons) {
  Array<float>* targets[3] = {&x, &y, &z};
  for (int32_t stick = 0; stick < 2; ++stick)
    for (int32_t k = 0; k < 3; ++k)
      if (stick < targets[k]->Length()) (*targets[k])[stick] = pad.sticks[stick * 3 + k];
  int32_t slots = buttons.Length() < JoystickButtonSlots ? buttons.Length() : JoystickButtonSlots;
  for (int32_t k = 0; k < slots; ++k) buttons[k] = k < MappedButtons && pad.buttons[k];
}
