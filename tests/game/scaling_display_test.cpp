// The picture enlarged by whole pixels: the game's real frame in a real
// window at scale 2 and in full screen is the scale-1 frame, each pixel
// k x k, placed as the host says, with black around; the game keeps seeing
// a 240 x 480 window and pointer positions in its own pixels.
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "framework/app.h"
#include "framework/drawing.h"
#include "framework/input.h"
#include "game/game_state.h"
#include "tests/game/support/window_game.h"

namespace {

using gametest::WindowGame;

WindowGame game;

// The whole framebuffer after a render, top row first, as ARGB.
std::vector<uint32_t> RenderWhole(int* width, int* height) {
  uint32_t seed = gameState.RandomSeed;  // the title's colours: the same draws every time
  game.host->DispatchRender();
  gameState.RandomSeed = seed;
  glfwGetFramebufferSize(game.host->windowHandle, width, height);
  std::vector<uint32_t> bottomUp(static_cast<size_t>(*width) * *height);
  glReadPixels(0, 0, *width, *height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint32_t> out(bottomUp.size());
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x)
      out[static_cast<size_t>(y) * *width + x] =
          bottomUp[static_cast<size_t>(*height - 1 - y) * *width + x] & 0xffffffu;
  return out;
}

// Events until the framebuffer has the size asked for (X applies it later),
// then one swap: Mesa's buffers take a new window size at a swap, as they do
// in the frame loop.
bool WaitForFramebuffer(int width, int height) {
  for (int i = 0; i < 200; ++i) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(game.host->windowHandle, &w, &h);
    if (w == width && h == height) {
      glfwSwapBuffers(game.host->windowHandle);
      return true;
    }
    glfwWaitEventsTimeout(0.01);
  }
  return false;
}

// Pixels where `big` is not `small` enlarged by k at (left, top) on black.
int Mismatches(const std::vector<uint32_t>& small, const std::vector<uint32_t>& big, int bigWidth,
               int bigHeight, int k, int left, int top) {
  int bad = 0;
  for (int y = 0; y < bigHeight; ++y)
    for (int x = 0; x < bigWidth; ++x) {
      int px = x - left, py = y - top;
      bool inside = px >= 0 && py >= 0 && px < 240 * k && py < 480 * k;
      uint32_t want = inside ? small[static_cast<size_t>(py / k) * 240 + px / k] : 0;
      if (big[static_cast<size_t>(y) * bigWidth + x] != want) ++bad;
    }
  return bad;
}

// The 240 x 480 block of a frame `width` pixels wide at (left, top).
std::vector<uint32_t> Block(const std::vector<uint32_t>& frame, int width, int left, int top) {
  std::vector<uint32_t> block;
  for (int y = top; y < top + 480; ++y)
    for (int x = left; x < left + 240; ++x) block.push_back(frame[static_cast<size_t>(y) * width + x]);
  return block;
}

void KeyWithMods(int key, int mods) {
  QzGlfwGame::OnKey(game.host->windowHandle, key, 0, GLFW_PRESS, mods);
  QzGlfwGame::OnKey(game.host->windowHandle, key, 0, GLFW_RELEASE, mods);
}

TEST(Scaling, StartScaleFollowsTheMonitorAndItsWorkArea) {
  twtest::FakePlatform platform;
  QzGlfwGame host{&platform};
  struct Case {
    float contentScale;
    int workWidth, workHeight;
    int scale;
  };
  const Case cases[] = {{1.0f, 1920, 1080, 1}, {2.0f, 3840, 2160, 2}, {1.6f, 3840, 2160, 2},
                        {1.4f, 3840, 2160, 1}, {3.0f, 3840, 2160, 3}, {2.0f, 1920, 900, 1},
                        {4.0f, 3840, 1500, 3}, {0.5f, 800, 600, 1}};
  for (const Case& c : cases) {
    platform.contentScale = c.contentScale;
    platform.currentMode = QzVideoMode{c.workWidth, c.workHeight, 8, 8, 8, 0};
    EXPECT_EQ(host.StartScale(240, 480), c.scale)
        << c.contentScale << " on " << c.workWidth << "x" << c.workHeight;
  }
  currentGlfwHost = nullptr;
}

TEST(Scaling, EveryScaleShowsTheFrameEnlargedByWholePixels) {
  game.Start();
  game.clock.currentMode = QzVideoMode{3840, 2160, 8, 8, 8, 0};  // room for scale 4 in a window
  game.Pass();
  int w = 0, h = 0;
  std::vector<uint32_t> one = RenderWhole(&w, &h);
  ASSERT_EQ(w, 240);
  ASSERT_EQ(h, 480);

  KeyWithMods(GLFW_KEY_EQUAL, GLFW_MOD_CONTROL);  // Ctrl+plus
  EXPECT_EQ(game.host->pictureScale, 2);
  ASSERT_TRUE(WaitForFramebuffer(480, 960));
  std::vector<uint32_t> two = RenderWhole(&w, &h);
  EXPECT_EQ(Mismatches(one, two, w, h, 2, 0, 0), 0) << "scale 2";
  EXPECT_EQ(game.host->WindowWidth(), 240);
  EXPECT_EQ(game.host->WindowHeight(), 480);
  EXPECT_EQ(graphicsDevice->ViewWidth(), 240);
  EXPECT_EQ(graphicsDevice->ViewHeight(), 480);
  EXPECT_EQ(KeyHits(KeyEqual), 0) << "the window's keys do not reach the game";

  // The pointer arrives in picture pixels.
  QzGlfwGame::OnCursorPosition(game.host->windowHandle, 101, 301);
  EXPECT_EQ(inputDevice->pointerX, 50.5f);
  EXPECT_EQ(inputDevice->pointerY, 150.5f);

  KeyWithMods(GLFW_KEY_KP_SUBTRACT, GLFW_MOD_CONTROL);  // Ctrl+minus
  EXPECT_EQ(game.host->pictureScale, 1);
  ASSERT_TRUE(WaitForFramebuffer(240, 480));
  KeyWithMods(GLFW_KEY_MINUS, GLFW_MOD_CONTROL);
  EXPECT_EQ(game.host->pictureScale, 1) << "not below 1";
  std::vector<uint32_t> back = RenderWhole(&w, &h);
  EXPECT_EQ(back, one) << "scale 1 again draws straight to the window";
}

TEST(Scaling, FullScreenCentresTheLargestScaleOnBlackAndComesBack) {
  // The real screen (Xvfb's 1024 x 768) as the monitor: scale 1 fits, centred.
  game.clock.currentMode = QzVideoMode{1024, 768, 8, 8, 8, 0};
  int w = 0, h = 0;
  std::vector<uint32_t> one = RenderWhole(&w, &h);
  ASSERT_EQ(w, 240);
  KeyWithMods(GLFW_KEY_F11, 0);
  ASSERT_TRUE(game.host->fullScreen);
  EXPECT_EQ(game.host->fullScale, 1);
  ASSERT_TRUE(WaitForFramebuffer(1024, 768));
  std::vector<uint32_t> full = RenderWhole(&w, &h);
  EXPECT_EQ(Mismatches(one, full, w, h, 1, (1024 - 240) / 2, (768 - 480) / 2), 0);
  EXPECT_EQ(glfwGetInputMode(game.host->windowHandle, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
  EXPECT_EQ(game.host->WindowWidth(), 240);
  EXPECT_EQ(KeyHits(KeyF1 + 10), 0);

  // Once the black is on screen (a whole frame in each buffer), a frame
  // shown by its picture's rectangle alone draws only that rectangle: the
  // one-to-one drawing at the framebuffer's top left stays uncleared. The
  // schedule's next whole frame is black around the picture again.
  const int left = (1024 - 240) / 2, top = (768 - 480) / 2;
  HostPicture placement;
  for (int i = 0; i < PresentSchedule::BuffersToBlacken; ++i) {
    RenderWhole(&w, &h);
    ASSERT_TRUE(game.host->PicturePlacement(&placement));
    EXPECT_FALSE(placement.pictureOnly) << "whole frame " << i;
    game.host->PresentFrame();
  }
  full = RenderWhole(&w, &h);
  ASSERT_TRUE(game.host->PicturePlacement(&placement));
  if (placement.pictureOnly) {
    EXPECT_EQ(Block(full, w, left, top), one) << "the picture";
    EXPECT_EQ(Block(full, w, 0, 0), one) << "the top left was cleared all the same";
    int pictureOnly = 0;
    for (; placement.pictureOnly && pictureOnly <= PresentSchedule::WholeSwapPeriod; ++pictureOnly) {
      game.host->PresentFrame();
      full = RenderWhole(&w, &h);
      ASSERT_TRUE(game.host->PicturePlacement(&placement));
    }
    EXPECT_EQ(pictureOnly, PresentSchedule::WholeSwapPeriod) << "picture-only frames before a whole one";
  } else {
    std::printf("no partial copy here: only whole frames are checked\n");
  }
  EXPECT_FALSE(placement.pictureOnly);
  EXPECT_EQ(Mismatches(one, full, w, h, 1, left, top), 0) << "a whole frame after partial ones";
  game.host->PresentFrame();

  KeyWithMods(GLFW_KEY_ENTER, GLFW_MOD_ALT);  // Alt+Enter: back, and no enter for the game
  EXPECT_FALSE(game.host->fullScreen);
  EXPECT_EQ(KeyHits(KeyEnter), 0);
  ASSERT_TRUE(WaitForFramebuffer(240, 480));
  EXPECT_EQ(glfwGetInputMode(game.host->windowHandle, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
  std::vector<uint32_t> back = RenderWhole(&w, &h);
  EXPECT_EQ(back, one);
}

}  // namespace
