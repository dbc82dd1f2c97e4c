// Which full-screen frames reach the screen whole and which by their
// picture's rectangle alone: plain data, kept by the window host and
// tested without a window.
//
// In full screen only the picture changes from frame to frame. Once the
// black around it is in both buffers (two whole swaps after entering full
// screen), copying only the picture's rectangle to the screen saves pushing
// the whole screen's pixels every frame (and, in the renderer, clearing
// them). Every WholeSwapPeriod picture-only frames one whole swap follows,
// so the black around the picture comes back after anything drew over it.
// Outside full screen every frame is whole and the schedule is not asked.
#pragma once

#include <cstdint>

struct PresentSchedule {
  static constexpr int32_t BuffersToBlacken = 2;
  static constexpr int32_t WholeSwapPeriod = 24;

  int32_t wholeSwapsLeft = 0;        // whole swaps due before picture-only frames
  int32_t framesSinceWholeSwap = 0;  // picture-only frames since the last whole one

  // Entering full screen: both buffers need their black first.
  void EnterFullScreen() {
    wholeSwapsLeft = BuffersToBlacken;
    framesSinceWholeSwap = 0;
  }
  // Whether the next full-screen frame may show its picture's rectangle alone.
  bool PictureOnlyDue() const { return wholeSwapsLeft <= 0; }
  // A full-screen frame went to the screen whole.
  void ShownWhole() {
    if (wholeSwapsLeft > 0) --wholeSwapsLeft;
    if (wholeSwapsLeft <= 0) framesSinceWholeSwap = 0;
  }
  // A full-screen frame went to the screen by its picture's rectangle alone.
  void ShownPictureOnly() {
    if (++framesSinceWholeSwap >= WholeSwapPeriod) wholeSwapsLeft = 1;
  }
};
