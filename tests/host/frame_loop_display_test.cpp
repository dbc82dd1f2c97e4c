// The frame loop on a real window, paced by a fake clock: renders before
// updates, sleeping until the update is due, catch-up of at most four
// updates, rate changes inside an update, and suspension on focus loss.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>

#include "host/glfw_game.h"
#include "tests/host/support/display.h"
#include "tests/host/support/host_fakes.h"
#include "tests/support/host/game_window.h"

namespace {

// Each test starts with an open window, a started host and an empty call list. The clock moves
// only when the host sleeps or a test advances it, so the schedule can be checked exactly.
class FrameLoopTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  QzGlfwGame* host = nullptr;
  RecordingDelegate* d = nullptr;
  std::function<void()> onUpdate;  // runs inside each update

  void SetUp() override {
    StartGlfwOnce();
    platform.pollRealEvents = true;
    host = new QzGlfwGame(&platform);
    d = GcNew<RecordingDelegate>();
    // The hook looks up onUpdate at each call, so a test can set, replace or clear it between
    // passes.
    d->hook = [this](const std::string& call) {
      if (call == "update" && onUpdate) onUpdate();
    };
    host->AttachDelegate(d);
    host->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
    host->DispatchStart();
    // Drops the recorded start, so that the lists hold only what the passes deliver.
    d->calls.clear();
  }
  void TearDown() override {
    // The handle is read from the host, so the window has to go before the host is deleted.
    glfwDestroyWindow(host->windowHandle);
    delete host;
  }

  // Runs one pass and returns what it delivered, leaving out pointer events
  // (the real pointer sits inside the new window).
  std::vector<std::string> Pass() {
    d->calls.clear();
    host->RunFramePass();
    return WithoutPointer(d->calls);
  }
  // Takes any call list, because the last test records with a delegate of its own. Only the first
  // five characters are compared, since the arguments follow the name.
  static std::vector<std::string> WithoutPointer(const std::vector<std::string>& calls) {
    std::vector<std::string> kept;
    for (const std::string& c : calls)
      if (c.compare(0, 5, "mouse") != 0) kept.push_back(c);
    return kept;
  }
  using Calls = std::vector<std::string>;
};

TEST_F(FrameLoopTest, RateZeroRendersThenUpdatesOncePerPassWithoutSleeping) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  EXPECT_TRUE(platform.sleeps.empty());
  EXPECT_EQ(platform.waits, (std::vector<bool>{false, false, false}));
}

// A period is 83.33 ms, so whole-millisecond sleeps must be 83 or 84. After the first update, 24
// more periods make two seconds, which shows that the rounding does not add up.
TEST_F(FrameLoopTest, AtTwelveHertzTheLoopSleepsUntilTheUpdateIsDue) {
  host->SetUpdateHertz(12);
  double start = platform.now;
  EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  EXPECT_TRUE(platform.sleeps.empty()) << "the first update runs at once";
  for (int i = 1; i <= 24; ++i) {
    EXPECT_EQ(Pass(), (Calls{"render", "update"})) << i;
    ASSERT_EQ(platform.sleeps.size(), static_cast<size_t>(i));
    EXPECT_GE(platform.sleeps.back(), 83);
    EXPECT_LE(platform.sleeps.back(), 84);
  }
  // Whole-millisecond sleeps: two seconds of updates take two seconds.
  EXPECT_NEAR(platform.now - start, 2.0, 0.01);
  EXPECT_EQ(host->ElapsedMillis(), static_cast<int32_t>(platform.now * 1000.0));
}

TEST_F(FrameLoopTest, SlowUpdatesGiveFourThenTheScheduleRestarts) {
  host->SetUpdateHertz(12);
  onUpdate = [this] { platform.now += 0.5; };  // six periods each
  // Each update costs six periods and pays off one, so without the limit of four this pass would
  // never end.
  EXPECT_EQ(Pass(), (Calls{"render", "update", "update", "update", "update"}));
  // Zero means no schedule: the next pass updates at once and counts from there, which is why it
  // does not sleep either.
  EXPECT_EQ(host->nextUpdateTime, 0) << "the backlog is dropped";
  EXPECT_EQ(Pass(), (Calls{"render", "update", "update", "update", "update"}));
  EXPECT_TRUE(platform.sleeps.empty());
}

TEST_F(FrameLoopTest, ABehindScheduleCatchesUpOnlyWhatIsDue) {
  host->SetUpdateHertz(10);
  EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  // With a period of 0.1 and a first update at t, updates fall due at t + 0.1 and t + 0.2. The
  // clock stands at t + 0.25, short of t + 0.3.
  platform.now += 0.25;  // two more updates are due, the third not yet
  EXPECT_EQ(Pass(), (Calls{"render", "update", "update"}));
  EXPECT_GT(host->nextUpdateTime, platform.now);
}

TEST_F(FrameLoopTest, ChangingTheRateInsideAnUpdateEndsTheCatchUp) {
  host->SetUpdateHertz(12);
  bool changed = false;
  onUpdate = [&] {
    // One second is twelve periods at the old rate, so the catch-up would go on if the rate change
    // did not clear the schedule.
    platform.now += 1.0;
    if (!changed) host->SetUpdateHertz(6);
    changed = true;
  };
  EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  EXPECT_EQ(host->nextUpdateTime, 0);
  EXPECT_DOUBLE_EQ(host->updatePeriod, 1.0 / 6);
  // Without the hook the clock stands still during the pass, so the next due time can be compared
  // exactly.
  onUpdate = nullptr;
  EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  EXPECT_TRUE(platform.sleeps.empty());
  EXPECT_DOUBLE_EQ(host->nextUpdateTime, platform.now + 1.0 / 6);
}

TEST_F(FrameLoopTest, SetUpdateHertzResetsTheScheduleAndKeepsThePeriodForZero) {
  host->SetUpdateHertz(4);
  Pass();
  EXPECT_NE(host->nextUpdateTime, 0);
  host->SetUpdateHertz(0);
  EXPECT_EQ(host->nextUpdateTime, 0);
  // The period keeps 1 / 4 because zero has none. Code that needs to know whether updates are
  // paced must ask for the rate, not the period.
  EXPECT_DOUBLE_EQ(host->updatePeriod, 0.25);
  EXPECT_EQ(host->UpdateHertz(), 0);
}

TEST_F(FrameLoopTest, AWindowThatNeverHadFocusIsNeverSuspended) {
  // Suspension needs a loss of focus, and this window has had none to lose.
  platform.focused = false;
  EXPECT_FALSE(host->hadFocus) << "cleared by OpenWindow";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  EXPECT_FALSE(host->IsSuspended());
}

TEST_F(FrameLoopTest, FocusLossSuspendsAndItsReturnResumesAtOnce) {
  host->SetUpdateHertz(12);
  // This pass lets the host see the focus, without which the next one would not suspend.
  EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  platform.focused = false;
  EXPECT_EQ(Pass(), (Calls{"render", "suspend"}));
  EXPECT_EQ(host->nextUpdateTime, 0);
  // Suspended: renders go on, updates stop, and the loop waits for events.
  size_t waitsBefore = platform.waits.size();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pass(), (Calls{"render"}));
  EXPECT_EQ(platform.waits.size(), waitsBefore + 3);
  EXPECT_TRUE(platform.waits.back()) << "a suspended loop blocks in the event wait";
  // At 12 updates a second a minute would be 720 missed updates. The suspension cleared the
  // schedule, so one runs.
  platform.now += 60;  // a minute away brings no catch-up burst
  platform.focused = true;
  EXPECT_EQ(Pass(), (Calls{"render", "resume", "update"}));
  size_t sleepsBefore = platform.sleeps.size();
  EXPECT_EQ(Pass(), (Calls{"render", "update"}));
  EXPECT_FALSE(platform.waits.back());
  EXPECT_EQ(platform.sleeps.size(), sleepsBefore + 1) << "back on the schedule";
}

TEST_F(FrameLoopTest, RunGameLoopOpensTheWindowStartsAndEndsOnShouldClose) {
  // RunGameLoop opens its own window, so the one from SetUp goes first. The host's handle is stale
  // from here until it is replaced near the end.
  glfwDestroyWindow(host->windowHandle);
  FakePlatform fresh;
  fresh.pollRealEvents = true;
  QzGlfwGame* looped = new QzGlfwGame(&fresh);
  looped->identity = TumblewickIdentity;
  RecordingDelegate* r = GcNew<RecordingDelegate>();
  int renders = 0;
  r->hook = [&](const std::string& call) {
    // The third render asks for the close, yet the pass still finishes with its update, so the
    // calls end in a full pair.
    if (call == "render" && ++renders == 3) glfwSetWindowShouldClose(looped->windowHandle, 1);
  };
  looped->AttachDelegate(r);
  looped->RunGameLoop();
  EXPECT_EQ(WithoutPointer(r->calls), (Calls{"start", "render", "update", "render", "update", "render", "update"}));
  EXPECT_EQ(looped->WindowWidth(), 240);
  EXPECT_EQ(looped->WindowHeight(), 480);
  host->windowHandle = looped->windowHandle;  // destroyed by TearDown
  delete looped;
}

}  // namespace
