/*
 * Brings up a complete game inside the test process, drives it one loop pass at a time and reads
 * its picture back as plain pixels. Start has to succeed first, because it sets the host pointer
 * that rendering, passes and input all go through. A pass either runs in the host's own loop or,
 * when its frame is wanted, is spelled out here step by step. The pixel helpers need no window:
 * they work on a returned frame, stored row after row.
 */
#include "tests/game/support/window_game.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "framework/app.h"
#include "framework/drawing.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "game/my_app.h"
#include "tests/game/support/game_fixture.h"
#include "tests/support/heap_fixture.h"
#include "tests/support/host/fake_platform.h"
#include "tests/support/host/game_window.h"

namespace gametest {

namespace {

const char* const AssetNames[] = {"tmk_pixbloxis2.png", "birds.png",    "back.png",
                               "tilemarkfont.png",   "plim_font.png", "summ.wav",
                               "put.wav",            "remix.wav",    "gameover.wav",
                               "bonus.wav"};

// Exact, case-sensitive match; a name that is not in AssetNames omits nothing.
bool Omitted(const std::vector<std::string>& omit, const std::string& name) {
  for (const std::string& o : omit)
    if (o == name) return true;
  return false;
}

}  // namespace

// A failed ASSERT leaves only this function, with host possibly still null, so callers check
// HasFatalFailure before going on.
void WindowGame::Start(const std::vector<std::string>& omit) {
  const char* build = std::getenv("TW_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  if (programDir.empty()) {
    ownFolder = std::make_unique<twtest::TempFolder>("tw-game");
    programDir = ownFolder->Root();
  }
  // mkdir makes one level and fails if data/ exists, so a folder supplied by the caller must exist
  // without it, and cannot be started in twice.
  ASSERT_EQ(mkdir((programDir + "/data").c_str(), 0755), 0);
  for (const char* asset : AssetNames) {
    if (Omitted(omit, asset)) continue;
    std::string from = std::string(build) + "/data/" + asset;
    // A link is made even when its target is absent, so success here does not prove that the build
    // has the asset.
    ASSERT_EQ(symlink(from.c_str(), DataPath(asset).c_str()), 0) << from;
  }
  // The clock moves only when the loop sleeps; events and focus are real.
  clock.now = 0;
  clock.pollRealEvents = true;
  host = twtest::StartDisplayHost(&clock);
  host->appDir = String::FromUtf8(programDir);
  twtest::StartCollector();
  InitFrameworkGlobals();
  InitGameState();
  GcNew<c_MyApp>();
  host->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
  host->DispatchStart();
}

std::vector<uint32_t> WindowGame::RenderFrame() {
  host->DispatchRender();
  const int32_t w = DefaultWindowWidth, h = DefaultWindowHeight;
  Array<int32_t> pixels = Array<int32_t>::NewArray(w * h);
  graphicsDevice->CapturePixels(pixels, 0, 0, w, h, 0, w);
  // The conversion keeps the bits: an opaque white pixel read as -1 becomes 0xffffffff.
  std::vector<uint32_t> frame(pixels.begin(), pixels.end());
  return frame;
}

void WindowGame::Pass() { host->RunFramePass(); }

// RunFramePass's steps, with the read-back between the render and the swap.
std::vector<uint32_t> WindowGame::CapturedPass(const std::function<void()>& afterRender) {
  std::vector<uint32_t> frame = RenderFrame();
  // The frame is already copied, so nothing done here can alter the returned pixels.
  if (afterRender) afterRender();
  host->PresentFrame();
  // The wait comes first in the condition so that it happens even while suspended; only the
  // updates are skipped.
  if (host->WaitForUpdates() && !host->suspended) host->RunUpdates();
  return frame;
}

void WindowGame::Key(int glfwKey, bool down) {
  // The callback runs at once, not through the event queue, and a key stays down until a second
  // call releases it.
  QzGlfwGame::OnKey(host->windowHandle, glfwKey, 0, down ? GLFW_PRESS : GLFW_RELEASE, 0);
}

void WindowGame::Character(unsigned int code) { QzGlfwGame::OnCharacter(host->windowHandle, code); }

Rgb PixelAt(const std::vector<uint32_t>& frame, int x, int y) {
  // Unchecked, so x and y must lie inside the frame: at width 240, (10, 2) is index 490.
  uint32_t p = frame[static_cast<size_t>(y) * DefaultWindowWidth + x];
  // Alpha is dropped: 0xff102030 gives 16, 32, 48.
  return Rgb{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
             static_cast<int>(p & 255)};
}

namespace {
int CountColour(const std::vector<uint32_t>& frame, int x, int y, int width, int height,
                Rgb colour) {
  // Far edges are excluded: x 10 with width 3 tests columns 10 to 12, and an empty rectangle
  // counts 0.
  int count = 0;
  for (int j = y; j < y + height; ++j)
    for (int i = x; i < x + width; ++i)
      if (PixelAt(frame, i, j) == colour) ++count;
  return count;
}
}  // namespace

int CountBlack(const std::vector<uint32_t>& frame, int x, int y, int width, int height) {
  return CountColour(frame, x, y, width, height, Rgb{0, 0, 0});
}

int CountWhite(const std::vector<uint32_t>& frame, int x, int y, int width, int height) {
  return CountColour(frame, x, y, width, height, Rgb{255, 255, 255});
}

}  // namespace gametest
