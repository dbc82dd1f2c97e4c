// The full-screen present schedule as plain data, without a window: which
// frames go to the screen whole and which by their picture alone.
#include <gtest/gtest.h>

#include <string>

#include "host/present_schedule.h"

namespace {

// Runs a schedule for `frames` frames after entering full screen, each shown
// as the schedule says, and spells them: W a whole frame, p picture only.
std::string ShowFrames(PresentSchedule& schedule, int frames) {
  std::string shown;
  for (int i = 0; i < frames; ++i) {
    if (schedule.PictureOnlyDue()) {
      schedule.ShownPictureOnly();
      shown += 'p';
    } else {
      schedule.ShownWhole();
      shown += 'W';
    }
  }
  return shown;
}

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST(PresentSchedule, TwoWholeFramesThenAWholeOneAfterEveryTwentyFourPictures) {
  const int period = PresentSchedule::WholeSwapPeriod;
  ASSERT_EQ(period, 24);
  PresentSchedule schedule;
  schedule.EnterFullScreen();
  const std::string cycle = Repeat('p', period) + "W";
  EXPECT_EQ(ShowFrames(schedule, 2 + 3 * (period + 1)), "WW" + cycle + cycle + cycle);
}

// Frames whole for another reason (no partial copy here, a frame with no
// placement) count as the whole frames the schedule waits for.
struct Case {
  const char* name;
  std::string before;  // W: shown whole, p: shown picture only, E: enter full screen
  bool pictureOnlyDue;
};

TEST(PresentSchedule, WhatIsDueAfterEachHistory) {
  const Case cases[] = {
      {"never in full screen", "", true},
      {"just entered", "E", false},
      {"one buffer blackened", "EW", false},
      {"both buffers blackened", "EWW", true},
      {"whole frames beyond the two", "EWWWW", true},
      {"23 pictures", "EWW" + Repeat('p', 23), true},
      {"24 pictures", "EWW" + Repeat('p', 24), false},
      {"24 pictures, then the whole one", "EWW" + Repeat('p', 24) + "W", true},
      {"entering again in the middle of a period", "EWW" + Repeat('p', 10) + "E", false},
      {"entering again: a full period after the new black", "EWW" + Repeat('p', 10) + "EWW" + Repeat('p', 23), true},
  };
  for (const Case& c : cases) {
    PresentSchedule schedule;
    for (char step : c.before) {
      if (step == 'E') schedule.EnterFullScreen();
      if (step == 'W') schedule.ShownWhole();
      if (step == 'p') schedule.ShownPictureOnly();
    }
    EXPECT_EQ(schedule.PictureOnlyDue(), c.pictureOnlyDue) << c.name;
  }
}

}  // namespace
