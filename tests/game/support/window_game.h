// The real game in a real window for display tests: the desktop host with a
// fake clock, a private program folder whose data folder links to the built
// assets, the framework and game state, c_MyApp, the window and the start
// event, all in this process.
//
// The clock only moves when the frame loop sleeps, so each pass of the loop
// runs exactly one update at the game's rate and the birds' timing is exact.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/glfw_game.h"
#include "tests/support/host/fake_platform.h"
#include "tests/support/temp_folder.h"

namespace gametest {

struct WindowGame {
  std::string programDir;  // holds data/, the host's appDir; made by Start when empty
  std::unique_ptr<twtest::TempFolder> ownFolder;  // programDir when Start made it
  twtest::FakePlatform clock;
  QzKelvaranGame* host = nullptr;

  // Everything up to and including the start event (OnAppCreate). Assets
  // named in `omit` are left out of the data folder. The folder is removed
  // when the WindowGame is destroyed in the process that made it.
  void Start(const std::vector<std::string>& omit = {});
  std::string DataPath(const std::string& name) const { return programDir + "/data/" + name; }

  // One render, read back before the buffers are swapped: ARGB, top row first.
  std::vector<uint32_t> RenderFrame();
  // One pass of the real frame loop (render, swap, sleep, events, updates).
  void Pass();
  // The same pass, returning its frame as RenderFrame reads it; afterRender
  // (when given) runs between the render and the updates.
  std::vector<uint32_t> CapturedPass(const std::function<void()>& afterRender = nullptr);
  // Key press and release through the host's GLFW key callback.
  void Key(int glfwKey, bool down);
  void Character(unsigned int code);
};

// Red, green and blue of an ARGB pixel at (x, y) of a 240-wide frame.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};
Rgb PixelAt(const std::vector<uint32_t>& frame, int x, int y);
// Pixels of the rectangle that are pure black (text shadows: nothing else
// the game draws inside the window's playfield area is pure black).
int CountBlack(const std::vector<uint32_t>& frame, int x, int y, int width, int height);
// Pixels of the rectangle that are pure white (text drawn in white).
int CountWhite(const std::vector<uint32_t>& frame, int x, int y, int width, int height);

}  // namespace gametest
