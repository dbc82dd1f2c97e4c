// A whole run through the program entry and the real frame loop, ended by a
// close request. It runs in a child run of the test program, which starts
// from a clean slate: GLFW not yet touched.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/app.h"
#include "host/entry.h"
#include "host/glfw_game.h"
#include "tests/support/child_process.h"
#include "tests/support/host/game_window.h"

namespace {

class ClosingApp : public c_App {
 public:
  int32_t updates = 0;
  int32_t OnAppCreate() override {
    PrintLine("app: create");
    ChangeUpdateRate(60);
    return 0;
  }
  int32_t OnAppUpdate() override {
    updates += 1;
    PrintLine(String("app: update ") + String::FromInt(updates));
    // The window manager's close button, as GLFW reports it.
    if (updates == 3) QzGlfwGame::OnCloseRequest(currentGlfwHost->windowHandle);
    return 0;
  }
  int32_t OnAppRender() override {
    PrintLine("app: render");
    return 0;
  }
};

TEST(AppLoop, RealLoopEndsWithStatusZeroOnClose) {
  twtest::ChildResult run = twtest::RunInChild([] {
    KelvaranMain(TumblewickIdentity, InitFrameworkGlobals, [] { GcNew<ClosingApp>(); });
    PrintLine("app: loop returned");
  });
  ASSERT_TRUE(run.exited) << "signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;

  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("app: ", 0) == 0) lines.push_back(line.substr(5));
  ASSERT_GE(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0], "create");
  EXPECT_EQ(lines[1], "render");  // the loop renders before its first update
  EXPECT_EQ(lines.back(), "update 3");
  int updates = 0;
  for (const std::string& l : lines) updates += l.rfind("update", 0) == 0;
  EXPECT_EQ(updates, 3);
}

}  // namespace
