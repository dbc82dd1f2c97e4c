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
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/glfw_game.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/window_game.h"
#include "tests/support/child_process.h"

namespace {

constexpr int kPasses = 100;     // a little over eight seconds of updates
constexpr int kSampleEvery = 5;  // coprime with the 7-update blink cycle
constexpr int kW = DefaultWindowWidth, kH = DefaultWindowHeight;

std::string FrameName(int pass) {
  char name[32];
  std::snprintf(name, sizeof name, "title-%03d.png", pass);
  return name;
}

bool SavePng(const std::string& path, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> rgb;
  rgb.reserve(argb.size() * 3);
  for (uint32_t p : argb) {
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  return stbi_write_png(path.c_str(), kW, kH, 3, rgb.data(), kW * 3) != 0;
}

// Starts the game in a child process, runs the loop and writes every sampled
// frame, one after the other, into `dumpPath`; with `pngDir`, each frame also
// as a PNG there. Returns the child's output when it did not finish cleanly.
std::string DrawTitleInChild(const std::string& dumpPath, const std::string& pngDir) {
  twtest::ChildResult result = twtest::RunInChild([&] {
    bool written = false;
    {
      gametest::WindowGame game;
      game.Start();
      if (testing::Test::HasFatalFailure()) return;
      std::ofstream dump(dumpPath, std::ios::binary);
      for (int pass = 0; pass <= kPasses; ++pass) {
        if (pass % kSampleEvery == 0) {
          std::vector<uint32_t> frame = game.RenderFrame();
          dump.write(reinterpret_cast<const char*>(frame.data()), frame.size() * sizeof frame[0]);
          if (!pngDir.empty() && !SavePng(pngDir + "/" + FrameName(pass), frame)) return;
        }
        game.Pass();
      }
      dump.close();
      written = !dump.fail();
    }
    std::fflush(nullptr);
    _exit(written ? 0 : 1);
  });
  if (result.exited && result.exitStatus == 0) return "";
  return "child status " + std::to_string(result.exitStatus) + ", signal " +
         std::to_string(result.signal) + "\n" + result.out + result.err;
}

std::vector<uint32_t> ReadFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> pixels(bytes.size() / sizeof(uint32_t));
  std::memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(uint32_t));
  return pixels;
}

TEST(TitleFrames, TwoStartsDrawTheSamePixels) {
  gametest::WindowGame scratch;  // only for its folder, removed at the end
  scratch.programDir = gametest::MakeTempDir();
  scratch.ownerPid = getpid();
  const std::string dir = scratch.programDir;
  const char* keep = std::getenv("TW_TITLE_FRAMES_DIR");
  ASSERT_EQ(DrawTitleInChild(dir + "/first", keep ? keep : ""), "");
  ASSERT_EQ(DrawTitleInChild(dir + "/second", ""), "");
  const std::vector<uint32_t> first = ReadFrames(dir + "/first"), second = ReadFrames(dir + "/second");

  const size_t frameSize = size_t{kW} * kH, frames = kPasses / kSampleEvery + 1;
  ASSERT_EQ(first.size(), frames * frameSize);
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == second[i]) continue;
    const size_t pixel = i % frameSize;
    FAIL() << "pass " << i / frameSize * kSampleEvery << " differs first at (" << pixel % kW << ", "
           << pixel / kW << "): " << std::hex << first[i] << " then " << second[i];
  }
  // The samples really cover an animated screen: the prompt's blink and the
  // table's colour change between them.
  EXPECT_FALSE(std::equal(first.begin(), first.begin() + frameSize, first.begin() + frameSize));
}

}  // namespace
