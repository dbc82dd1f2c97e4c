// The process entry, each run in a child process: start-up without a
// display, a throwable escaping the global initialisation, and a whole run
// from start-up through the frame loop to the orderly end.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/entry.h"
#include "host/glfw_game.h"
#include "tests/host/support/host_fakes.h"
#include "tests/support/child_process.h"
#include "tests/support/host/game_window.h"

namespace {

// Only the children start GLFW: a parent that had started it would hand the
// children an already initialised library.

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

class Thrown : public ThrowableObject {};

TEST(Entry, WithoutADisplayReportsGlfwsErrorAndFailsWithMinusOne) {
  twtest::ChildResult r = twtest::RunInChild([] {
    unsetenv("DISPLAY");
    KelvaranMain(TumblewickIdentity, [] { Say("globals"); }, [] { Say("application"); });
    Say("returned");
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(r.out,
            "GLFW Error: err=65544, msg=X11: The DISPLAY environment variable is missing\n"
            "glfwInit failed\n");
}

TEST(Entry, ThrowableFromTheGlobalInitialisationIsReportedAfterGlfwEnds) {
  twtest::ChildResult r = twtest::RunInChild([] {
    KelvaranMain(TumblewickIdentity,
        [] {
          Say("globals");
          throw GcNew<Thrown>();
        },
        [] { Say("application"); });
    Say("returned");
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(r.out, "globals\nKelvaran Runtime Error : Uncaught Kelvaran Exception\n");
}

TEST(Entry, ThrowableFromTheApplicationsCreation) {
  twtest::ChildResult r = twtest::RunInChild([] {
    KelvaranMain(TumblewickIdentity, [] {}, [] { throw GcNew<Thrown>(); });
  });
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : Uncaught Kelvaran Exception\n");
}

TEST(Entry, WithoutADelegateNoLoopRuns) {
  twtest::ChildResult r = twtest::RunInChild([] {
    int status = KelvaranMain(TumblewickIdentity, [] { Say("globals"); }, [] { Say("application"); });
    std::printf("returned %d, window %s\n", status, currentGlfwHost->windowHandle ? "open" : "none");
    std::fflush(stdout);
    std::exit(status);
  });
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "globals\napplication\nreturned 0, window none\n");
}

// A whole run: the order of start-up, the host as the hooks see it, the
// loop until the window should close, then status 0.
TEST(Entry, StartsUpInOrderRunsTheLoopAndReturnsZero) {
  twtest::ChildResult r = twtest::RunInChild([] {
    setenv("LC_ALL", "C.UTF-8", 1);
    int status = KelvaranMain(TumblewickIdentity,
        [] {
          std::printf("globals: host %s, glfw host %s, swap %d, focus %d\n",
                      currentHost == currentGlfwHost ? "same" : "different",
                      currentGlfwHost ? "set" : "null", currentGlfwHost->swapInterval,
                      currentGlfwHost->hadFocus);
          struct sigaction action {};
          sigaction(SIGFPE, nullptr, &action);
          std::printf("signal handler %s\n", action.sa_handler == OnSignal ? "installed" : "missing");
          std::string ctype = std::setlocale(LC_CTYPE, nullptr);
          std::printf("ctype %s, numeric %s\n",
                      ctype == "en_US.UTF-8" || ctype == "C.UTF-8" ? "utf-8" : ctype.c_str(),
                      std::setlocale(LC_NUMERIC, nullptr));
          glfwWindowHint(0x7777, 0);  // a GLFW error: reported, and the run goes on
        },
        [] {
          RecordingDelegate* d = GcNew<RecordingDelegate>();
          d->hook = [d](const std::string& call) {
            if (call == "start" || call == "update") Say(call.c_str());
            if (d->Only("render").size() == 2 && call == "render")
              glfwSetWindowShouldClose(currentGlfwHost->windowHandle, 1);
          };
          currentHost->AttachDelegate(d);
          Say("application");
        });
    std::printf("returned %d, glfw %s\n", status, glfwGetCurrentContext() ? "running" : "ended");
    std::fflush(stdout);
    std::exit(status);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out,
            "globals: host same, glfw host set, swap 1, focus 1\n"
            "signal handler installed\n"
            "ctype utf-8, numeric C\n"
            "GLFW Error: err=65539, msg=Invalid window hint 0x00007777\n"
            "application\n"
            "start\n"
            "update\n"
            "update\n"
            // Asking GLFW anything after the entry returned shows it was terminated.
            "GLFW Error: err=65537, msg=The GLFW library is not initialized\n"
            "returned 0, glfw ended\n");
}

}  // namespace
