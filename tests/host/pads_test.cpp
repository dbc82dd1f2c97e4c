// A browser's standard-mapping pad in the framework's terms: the same
// buttons and axes a desktop pad with GLFW's mapping gives.
#include <gtest/gtest.h>

#include <string>

#include "host/pads.h"

namespace {

struct ButtonCase {
  const char* name;
  int32_t standard;   // the standard mapping's button
  int32_t framework;  // the framework's button it becomes, -1 for none
};

TEST(StandardPad, EachButtonBecomesTheFrameworksOwn) {
  const ButtonCase cases[] = {
      {"A", 0, 0},           {"B", 1, 1},           {"X", 2, 2},
      {"Y", 3, 3},           {"left shoulder", 4, 4}, {"right shoulder", 5, 5},
      {"left trigger", 6, -1}, {"right trigger", 7, -1}, {"back", 8, 6},
      {"start", 9, 7},       {"left stick", 10, 12}, {"right stick", 11, 13},
      {"d-pad up", 12, 9},   {"d-pad down", 13, 11}, {"d-pad left", 14, 8},
      {"d-pad right", 15, 10}, {"guide", 16, -1},
  };
  for (const ButtonCase& c : cases) {
    StandardPad pad;
    pad.pressed[c.standard] = true;
    PadReading reading = ReadStandardPad(pad);
    for (int32_t k = 0; k < MappedButtons; ++k)
      EXPECT_EQ(reading.buttons[k], k == c.framework) << c.name << ": framework button " << k;
  }
}

TEST(StandardPad, SticksPointUpAndTriggersRunFromZeroToOne) {
  StandardPad pad;
  pad.axes[0] = 0.25f;   // left x
  pad.axes[1] = -1.0f;   // left y: pushed up
  pad.axes[2] = -0.5f;   // right x
  pad.axes[3] = 0.75f;   // right y: pulled down
  pad.values[6] = 0.5f;  // left trigger half in
  pad.values[7] = 1.0f;  // right trigger all the way
  PadReading r = ReadStandardPad(pad);
  const float expected[6] = {0.25f, 1.0f, 0.5f, -0.5f, -0.75f, 1.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.sticks[i], expected[i]) << "stick value " << i;
}

}  // namespace
