// The player's comforts, played for real: the pause key, the sound switch,
// the picture enlarged by whole pixels on a high-density screen and with
// Ctrl+plus and Ctrl+minus, and full screen. The scaled cases run on an X
// server of their own with the screen size (and dots per inch) they need.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/support/play.h"
#include "tests/e2e/support/player.h"
#include "tests/e2e/support/senses.h"

extern char** environ;

namespace e2e {
namespace {

constexpr int Silence = 64;

// A fresh Xvfb of the given size that this process and the programs it
// starts use while the object lives; with dpi set, the X resources say so
// (as a desktop does on a high-density screen).
class OwnScreen {
 public:
  OwnScreen(int width, int height, int dpi) {
    const char* old = std::getenv("DISPLAY");
    oldDisplay_ = old ? old : "";
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-screen", "0", screen.c_str(), "-r", "-noreset", "-nolisten", "tcp",
                          "-displayfd", fd.c_str(), nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ready_ = true;
    if (dpi > 0) {
      twtest::TempFolder folder("tw-xrdb");
      fs::path resources = fs::path(folder.Root()) / "resources";
      WriteFile(resources, "Xft.dpi: " + std::to_string(dpi) + "\n");
      int status = -1;
      Capture({"xrdb", "-merge", resources.string()}, &status);
      ready_ = status == 0;
    }
  }
  ~OwnScreen() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    setenv("DISPLAY", oldDisplay_.c_str(), 1);
  }
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string oldDisplay_;
};

bool Same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Whether every k x k block of the shot's rectangle is one colour.
bool WholeBlocks(const Screenshot& shot, int left, int top, int width, int height, int k) {
  for (int y = top; y < top + height; y += k)
    for (int x = left; x < left + width; x += k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
          if (!Same(shot.At(x + i, y + j), shot.At(x, y))) return false;
  return true;
}

// Pixels of the picture's still lower part (the bottom of the board and the
// score line, which the title screen never animates) that differ between a
// scale-1 shot and the enlarged one at (left, top).
int StillPartDifferences(const Screenshot& one, const Screenshot& big, int k, int left, int top) {
  int differences = 0;
  for (int y = 360; y < 480; ++y)
    for (int x = 0; x < 240; ++x)
      if (!Same(one.At(x, y), big.At(left + x * k, top + y * k))) ++differences;
  return differences;
}

bool HasSize(GameRun& game, int width, int height) {
  int x = 0, y = 0, w = 0, h = 0;
  return game.Geometry(&x, &y, &w, &h) && w == width && h == height;
}

int PieceRow(GameRun& game, const BoardReader& reader) { return FindLonePiece(reader, game.Shot()).bottomRow; }

TEST(Comforts, EscapePausesWithASignAndEscapeGoesOn) {
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  BoardReader reader;
  ASSERT_TRUE(reader.Load(game.DataDir()));
  game.Key("space");
  ASSERT_TRUE(WaitUntil([&] { return PieceRow(game, reader) >= 1; })) << "no piece fell";

  game.Key("Escape");
  Box sign{OriginX + 60, OriginY + 200, 72, 16};
  ASSERT_TRUE(WaitUntil([&] { return WhiteCount(game.Shot(), sign) > 60; })) << "no paused sign";
  int row = PieceRow(game, reader);
  SleepSeconds(3 * 7 / 12.0 + 0.3);  // three fall periods
  EXPECT_EQ(PieceRow(game, reader), row) << "the piece fell while paused";
  EXPECT_GT(WhiteCount(game.Shot(), sign), 60);

  game.Key("Escape");
  EXPECT_TRUE(WaitUntil([&] { return PieceRow(game, reader) > row; })) << "the game did not go on";
  EXPECT_EQ(WhiteCount(game.Shot(), sign), 0) << "the sign stays after the pause";
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

TEST(Comforts, MSilencesEverySoundAndMBringsItBack) {
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  auto since = [&] { return game.Sound().Seconds(); };
  game.Key("m");
  SleepSeconds(0.3);  // an update or more: the switch is read once per update
  double offFrom = since();
  game.Key("space");  // a game starts
  for (int i = 0; i < 4; ++i) {
    game.Key("space");  // each cycle would play its sound
    SleepSeconds(0.2);
  }
  SleepSeconds(0.5);
  double offTo = since();
  EXPECT_LT(game.Sound().Peak(offFrom, offTo), Silence) << "sound while switched off";

  game.Key("m");
  SleepSeconds(0.3);
  double onFrom = since();
  game.Key("space");
  EXPECT_TRUE(WaitUntil([&] { return game.Sound().Peak(onFrom, since()) >= Silence; }))
      << "no sound once switched on again";
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

TEST(Comforts, AHighDensityScreenDoublesThePictureAndControlKeysStepIt) {
  OwnScreen screen(3840, 2160, 192);
  ASSERT_TRUE(screen.Ready());
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(game.Geometry(&x, &y, &w, &h));
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 960);
  EXPECT_EQ(x, (3840 - 480) / 2);
  EXPECT_EQ(y, (2160 - 960) / 2);
  Screenshot two = game.Shot();
  EXPECT_TRUE(WholeBlocks(two, 0, 0, 480, 960, 2)) << "every picture pixel 2 x 2";

  game.Key("ctrl+minus");
  ASSERT_TRUE(WaitUntil([&] { return HasSize(game, 240, 480); })) << "Ctrl+minus: scale 1";
  Screenshot one;
  ASSERT_TRUE(WaitUntil([&] {
    one = game.Shot();
    return one.width == 240 && StillPartDifferences(one, two, 2, 0, 0) == 0;
  })) << "the scale-2 picture is not the scale-1 picture enlarged";

  game.Key("ctrl+plus");
  ASSERT_TRUE(WaitUntil([&] { return HasSize(game, 480, 960); })) << "Ctrl+plus: scale 2";
  game.Key("ctrl+plus");
  ASSERT_TRUE(WaitUntil([&] { return HasSize(game, 720, 1440); })) << "Ctrl+plus: scale 3";
  ASSERT_TRUE(WaitUntil([&] {
    Screenshot three = game.Shot();
    return three.width == 720 && WholeBlocks(three, 0, 0, 720, 1440, 3) &&
           StillPartDifferences(one, three, 3, 0, 0) == 0;
  })) << "scale 3 is not the picture enlarged";

  // Scale 4 is 960 x 1920: grown from where the window is, its bottom 360
  // rows would leave the 2160-row screen. It moves up instead, as little as
  // it must.
  game.Key("ctrl+plus");
  ASSERT_TRUE(WaitUntil([&] { return HasSize(game, 960, 1920); })) << "Ctrl+plus: scale 4";
  ASSERT_TRUE(WaitUntil([&] { return game.Geometry(&x, &y, &w, &h) && y + h <= 2160; }))
      << "the window reaches row " << y + h << " of 2160";
  EXPECT_EQ(y, 2160 - 1920) << "moved no further than it must";
  EXPECT_EQ(x, (3840 - 480) / 2) << "it had no reason to move sideways";
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

TEST(Comforts, FullScreenCentresThePictureOnBlackAndTheSameKeyComesBack) {
  OwnScreen screen(1920, 1080, 0);
  ASSERT_TRUE(screen.Ready());
  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow());
  ASSERT_TRUE(HasSize(game, 240, 480));
  Screenshot one = game.Shot();

  game.Key("F11");
  ASSERT_TRUE(WaitUntil([&] { return HasSize(game, 1920, 1080); })) << "F11: full screen";
  const int left = (1920 - 480) / 2, top = (1080 - 960) / 2;
  ASSERT_TRUE(WaitUntil([&] {
    Screenshot full = game.Shot();
    if (full.width != 1920 || StillPartDifferences(one, full, 2, left, top) != 0) return false;
    if (!WholeBlocks(full, left, top, 480, 960, 2)) return false;
    for (int yy = 0; yy < 1080; yy += 4)
      for (int xx = 0; xx < 1920; xx += 4) {
        bool inside = xx >= left && xx < left + 480 && yy >= top && yy < top + 960;
        if (!inside && !Same(full.At(xx, yy), Rgb{0, 0, 0})) return false;
      }
    return true;
  })) << "not the picture at scale 2, centred on black";

  game.Key("F11");
  ASSERT_TRUE(WaitUntil([&] { return HasSize(game, 240, 480); })) << "F11 again: the window";
  game.Key("alt+Return");
  EXPECT_TRUE(WaitUntil([&] { return HasSize(game, 1920, 1080); })) << "Alt+Enter: full screen";
  game.Key("alt+Return");
  EXPECT_TRUE(WaitUntil([&] { return HasSize(game, 240, 480); })) << "Alt+Enter again: the window";
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
