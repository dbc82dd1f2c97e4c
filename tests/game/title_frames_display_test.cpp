// The title screen as the real frame loop draws it, sampled over its first
// hundred updates (the prompt blinking, the table's colour changing every
// frame, the birds arriving at six seconds). With the fake clock every frame
// is a function of the passes alone, so two starts of the game must draw the
// same pixels; anything else (a read of uninitialised memory, a wall-clock
// dependence) shows here as a difference.
//
// With TW_TITLE_FRAMES_DIR set, the frames are also saved there as PNG files,
// so that two builds (the 32-bit and the 64-bit one) can be compared pixel
// for pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/glfw_game.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/window_game.h"
#include "tests/support/child_process.h"
#include "tests/support/host/png_writer.h"
#include "tests/support/host/game_window.h"

namespace {

constexpr int Passes = 100;     // a little over eight seconds of updates
constexpr int SampleEvery = 5;  // coprime with the 7-update blink cycle
constexpr int W = DefaultWindowWidth, H = DefaultWindowHeight;

std::string FrameName(int pass) {
  char name[32];
  std::snprintf(name, sizeof name, "title-%03d.png", pass);
  return name;
}

// Starts the game in a child process, runs the loop and writes every sampled
// frame, one after the other, to the child's standard output; with `pngDir`,
// each frame also as a PNG there. Sets `error` to the child's status and
// output when it did not finish cleanly.
std::vector<uint32_t> DrawTitleInChild(const std::string& pngDir, std::string& error) {
  twtest::ChildResult result = twtest::RunInChild([&] {
    bool written = false;
    {
      gametest::WindowGame game;
      game.Start();
      if (testing::Test::HasFatalFailure()) return;
      for (int pass = 0; pass <= Passes; ++pass) {
        if (pass % SampleEvery == 0) {
          std::vector<uint32_t> frame = game.RenderFrame();
          std::fwrite(frame.data(), sizeof frame[0], frame.size(), stdout);
          if (!pngDir.empty() && !twtest::WriteArgbPng(pngDir + "/" + FrameName(pass), W, H, frame, false)) return;
        }
        game.Pass();
      }
      written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    }
    std::fflush(nullptr);
    _exit(written ? 0 : 1);
  });
  std::vector<uint32_t> pixels(result.out.size() / sizeof(uint32_t));
  std::memcpy(pixels.data(), result.out.data(), pixels.size() * sizeof(uint32_t));
  if (!result.exited || result.exitStatus != 0) {
    error = "child status " + std::to_string(result.exitStatus) + ", signal " +
            std::to_string(result.signal) + "\n" + result.err;
  }
  return pixels;
}

TEST(TitleFrames, TwoStartsDrawTheSamePixels) {
  const char* keep = std::getenv("TW_TITLE_FRAMES_DIR");
  std::string error;
  const std::vector<uint32_t> first = DrawTitleInChild(keep ? keep : "", error);
  ASSERT_EQ(error, "");
  const std::vector<uint32_t> second = DrawTitleInChild("", error);
  ASSERT_EQ(error, "");

  const size_t frameSize = size_t{W} * H, frames = Passes / SampleEvery + 1;
  ASSERT_EQ(first.size(), frames * frameSize);
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == second[i]) continue;
    const size_t pixel = i % frameSize;
    FAIL() << "pass " << i / frameSize * SampleEvery << " differs first at (" << pixel % W << ", "
           << pixel / W << "): " << std::hex << first[i] << " then " << second[i];
  }
  // The samples really cover an animated screen: the prompt's blink and the
  // table's colour change between them.
  EXPECT_FALSE(std::equal(first.begin(), first.begin() + frameSize, first.begin() + frameSize));
}

}  // namespace
