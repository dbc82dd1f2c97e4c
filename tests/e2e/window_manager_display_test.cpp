// Starting on an X server whose window manager has exited: the manager's
// check property on the root window still names its window, which is gone.
// The game starts all the same (GLFW alone would abort at its first window)
// and says in one line why it starts without a manager.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "tests/e2e/support/play.h"
#include "tests/e2e/support/player.h"
#include "tests/e2e/support/senses.h"

extern char** environ;

namespace e2e {
namespace {

// What xprop says of the root window's check property ("not found" when
// there is none).
std::string RootCheckProperty() {
  return Capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, nullptr, true);
}

bool NamesAWindow(const std::string& xprop) { return xprop.find("window id") != std::string::npos; }

// Runs openbox until it has announced itself on the root window, then kills
// it the way a crash would: nothing of its own tidies up after it.
bool LeaveAStaleWindowManager() {
  char name[] = "openbox";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, name, nullptr, nullptr, argv, environ) != 0) return false;
  bool announced = WaitUntil([] { return NamesAWindow(RootCheckProperty()); }, 20);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return announced;
}

TEST(WindowManager, AManagerThatExitedLeavesTheGameStartingWithoutOne) {
  ASSERT_TRUE(LeaveAStaleWindowManager()) << "openbox did not start";
  // The fault's own condition: the property outlives the manager.
  ASSERT_TRUE(WaitUntil([] { return NamesAWindow(RootCheckProperty()); }, 5)) << RootCheckProperty();

  GameRun game;
  game.Start();
  ASSERT_TRUE(game.WaitForWindow()) << game.Stdout() << game.Stderr();
  EXPECT_TRUE(WaitUntil([&] { return WhiteCount(game.Shot(), TitleNameBox()) > 40; }, 20))
      << "the title never showed";
  EXPECT_FALSE(NamesAWindow(RootCheckProperty())) << "the stale property is still there";
  game.RequestClose();
  EXPECT_EQ(game.WaitExit(), 0) << game.Stderr();
  EXPECT_EQ(game.Stderr(),
            "Tumblewick: the window manager that was running has exited; starting without one\n");
}

// A running manager's property is its own: the game leaves it alone.
TEST(WindowManager, ARunningManagerKeepsItsProperty) {
  // Whatever an earlier manager left, this one's property is its own.
  Capture({"xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
  char name[] = "openbox";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, name, nullptr, nullptr, argv, environ), 0);
  ASSERT_TRUE(WaitUntil([] { return NamesAWindow(RootCheckProperty()); }, 20));
  std::string before = RootCheckProperty();
  {
    GameRun game;
    game.Start();
    EXPECT_TRUE(game.WaitForWindow()) << game.Stdout() << game.Stderr();
    EXPECT_EQ(RootCheckProperty(), before);
    game.RequestClose();
    EXPECT_EQ(game.WaitExit(), 0);
    EXPECT_EQ(game.Stderr(), "");
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace e2e
