// OpenInShell hands the text to the desktop's opener as one argument of a
// new process: nothing in it is read by a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/glfw_game.h"
#include "tests/host/support/host_fakes.h"
#include "tests/host/support/temp_dir.h"

namespace {

class ShellTest : public TempDirTest {
 protected:
  FakePlatform platform;
  QzGlfwGame host{&platform};
  std::string oldPath;

  void SetUp() override {
    TempDirTest::SetUp();
    // A stand-in opener that records how it was called.
    WriteBytes("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + dir +
                               "/args.tmp\"\nmv \"" + dir + "/args.tmp\" \"" + dir + "/args.txt\"\n");
    chmod("xdg-open", 0755);
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    TempDirTest::TearDown();
  }

  std::string WaitForArgs() {
    twtest::WaitForFile("args.txt", 3000);
    return ReadBytes("args.txt");
  }
};

TEST_F(ShellTest, TextIsOneArgumentAndNeverAShellCommand) {
  const char* text = "https://example.org/a b;touch pwned $(touch pwned2) `touch pwned3`";
  host.OpenInShell(String::FromUtf8(text));
  EXPECT_EQ(WaitForArgs(), std::string("1\n") + text + "\n");
  for (const char* name : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(twtest::FileExists(name)) << name;
}

TEST_F(ShellTest, UnitsAreNarrowedToTheirLowByte) {
  const uint16_t units[] = {'x', 0x0141, 'y'};  // 0x141 narrows to 'A'
  host.OpenInShell(String::FromUnits(units, 3));
  EXPECT_EQ(WaitForArgs(), "1\nxAy\n");
}

TEST_F(ShellTest, NoOpenerIsNoError) {
  setenv("PATH", "/nonexistent", 1);
  host.OpenInShell("file.txt");  // nothing happens, nothing is reported
  QzGame base;
  base.OpenInShell("file.txt");
}

}  // namespace
