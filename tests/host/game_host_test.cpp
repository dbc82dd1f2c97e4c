// The host core: which events each run state delivers, the state changes,
// the collector step after delivered events only, uncaught throwables and
// the date.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "host/game_host.h"
#include "tests/host/support/host_fakes.h"
#include "tests/support/child_process.h"
#include "tests/support/heap_fixture.h"

namespace {

// Counts collector steps; the entry points call CollectAfterEvent virtually.
class CountingHost : public QzGame {
 public:
  // The override still runs the base's step, so counting does not change what the host does.
  int steps = 0;
  void CollectAfterEvent() override {
    ++steps;
    QzGame::CollectAfterEvent();
  }
};

// The host has no such type. StateOf derives the state from the host's two flags.
enum class RunState { NotStarted, Running, Suspended };

// The handled text includes the arguments, so a match also proves that they arrive complete and in
// order.
struct Entry {
  const char* name;
  std::function<void(QzGame&)> dispatch;
  const char* handled;  // the recorded handler call
};

const Entry entries[] = {
    {"start", [](QzGame& h) { h.DispatchStart(); }, "start"},
    {"suspend", [](QzGame& h) { h.DispatchSuspend(); }, "suspend"},
    {"resume", [](QzGame& h) { h.DispatchResume(); }, "resume"},
    {"update", [](QzGame& h) { h.DispatchUpdate(); }, "update"},
    {"render", [](QzGame& h) { h.DispatchRender(); }, "render"},
    {"key", [](QzGame& h) { h.DispatchKey(1, 32); }, "key 1 32"},
    {"mouse", [](QzGame& h) { h.DispatchMouse(4, 0, 1.5f, 2, 0); }, "mouse 4 0 1.5 2 0"},
    {"touch", [](QzGame& h) { h.DispatchTouch(7, 3, 4, 5); }, "touch 7 3 4 5"},
    {"motion", [](QzGame& h) { h.DispatchMotion(10, 0, 1, 2, 3); }, "motion 10 0 1 2 3"},
    {"discard", [](QzGame& h) { h.DispatchDiscardGraphics(); }, "discard"},
};

// The entry is a name to look up in the entries table. Three states times ten entry points make
// the 30 rows, and a new entry point needs three more.
struct RunStateCase {
  RunState from;
  const char* entry;
  bool delivered;
  RunState to;
};

// The whole run-state table: every entry point from every state.
const RunStateCase runStateCases[] = {
    {RunState::NotStarted, "start", true, RunState::Running},
    {RunState::NotStarted, "suspend", false, RunState::NotStarted},
    {RunState::NotStarted, "resume", false, RunState::NotStarted},
    {RunState::NotStarted, "update", false, RunState::NotStarted},
    {RunState::NotStarted, "render", false, RunState::NotStarted},
    {RunState::NotStarted, "key", false, RunState::NotStarted},
    {RunState::NotStarted, "mouse", false, RunState::NotStarted},
    {RunState::NotStarted, "touch", false, RunState::NotStarted},
    {RunState::NotStarted, "motion", false, RunState::NotStarted},
    {RunState::NotStarted, "discard", false, RunState::NotStarted},
    {RunState::Running, "start", false, RunState::Running},
    {RunState::Running, "suspend", true, RunState::Suspended},
    {RunState::Running, "resume", false, RunState::Running},
    {RunState::Running, "update", true, RunState::Running},
    {RunState::Running, "render", true, RunState::Running},
    {RunState::Running, "key", true, RunState::Running},
    {RunState::Running, "mouse", true, RunState::Running},
    {RunState::Running, "touch", true, RunState::Running},
    {RunState::Running, "motion", true, RunState::Running},
    {RunState::Running, "discard", true, RunState::Running},
    {RunState::Suspended, "start", false, RunState::Suspended},
    {RunState::Suspended, "suspend", false, RunState::Suspended},
    {RunState::Suspended, "resume", true, RunState::Running},
    {RunState::Suspended, "update", false, RunState::Suspended},
    {RunState::Suspended, "render", true, RunState::Suspended},
    {RunState::Suspended, "key", true, RunState::Suspended},
    {RunState::Suspended, "mouse", true, RunState::Suspended},
    {RunState::Suspended, "touch", true, RunState::Suspended},
    {RunState::Suspended, "motion", true, RunState::Suspended},
    {RunState::Suspended, "discard", true, RunState::Suspended},
};

// Compares the text, not the pointers, since equal literals need not share an address. A misspelt
// name in the table throws and fails the test instead of skipping the case.
const Entry& FindEntry(const char* name) {
  for (const Entry& e : entries)
    if (std::string(e.name) == name) return e;
  throw std::logic_error(name);
}

RunState StateOf(QzGame& host) {
  // Asked first, so that a host before its start is never reported as running just because it is
  // not suspended.
  if (!host.HasStarted()) return RunState::NotStarted;
  return host.IsSuspended() ? RunState::Suspended : RunState::Running;
}

TEST(GameHostRunState, EveryEntryPointFromEveryState) {
  for (const RunStateCase& c : runStateCases) {
    SCOPED_TRACE(std::string("entry ") + c.entry + " from state " +
                 std::to_string(static_cast<int>(c.from)));
    CountingHost host;
    RecordingDelegate* d = GcNew<RecordingDelegate>();
    host.AttachDelegate(d);
    // The starting state is reached through the real entry points. A suspended host needs both
    // calls, since a suspend before the start is not delivered.
    if (c.from != RunState::NotStarted) host.DispatchStart();
    if (c.from == RunState::Suspended) host.DispatchSuspend();
    // Forgets the calls and collector steps of the set-up, so that exactly one of each can be
    // expected below.
    d->calls.clear();
    host.steps = 0;

    const Entry& entry = FindEntry(c.entry);
    entry.dispatch(host);

    EXPECT_EQ(StateOf(host), c.to);
    if (c.delivered) {
      EXPECT_EQ(d->calls, std::vector<std::string>{entry.handled});
      EXPECT_EQ(host.steps, 1);
    } else {
      EXPECT_TRUE(d->calls.empty());
      EXPECT_EQ(host.steps, 0) << "an undelivered event runs no collector step";
    }
  }
}

// The flags are read inside the hook, while the handler runs. A host that changed its state only
// after the handler returned would record "start" without "started".
TEST(GameHostRunState, HandlerAlreadySeesTheNewState) {
  QzGame host;
  RecordingDelegate* d = GcNew<RecordingDelegate>();
  std::vector<std::string> seen;
  d->hook = [&](const std::string& call) {
    seen.push_back(call + (host.HasStarted() ? " started" : "") +
                   (host.IsSuspended() ? " suspended" : ""));
  };
  host.AttachDelegate(d);
  host.DispatchStart();
  host.DispatchSuspend();
  host.DispatchResume();
  EXPECT_EQ(seen, (std::vector<std::string>{"start started", "suspend started suspended",
                                            "resume started"}));
}

TEST(GameHostRunState, KeepsTheDelegateAliveAcrossCollections) {
  QzGame host;
  RecordingDelegate* d = GcNew<RecordingDelegate>();
  host.AttachDelegate(d);
  host.DispatchStart();
  // Plenty of garbage drives several full cycles; only the host holds d.
  for (int i = 0; i < 40; ++i) {
    // Each array takes 256 KB and is dropped at once, about 10 MB over the loop. The render that
    // follows gives the collector its step, since steps run only after delivered events.
    Array<int32_t>::NewArray(64 * 1024);
    host.DispatchRender();
  }
  // Checked before the calls are read, because d would point to freed memory if the host had not
  // kept it alive.
  EXPECT_TRUE(GcIsLiveObject(d));
  // One start and 40 renders.
  EXPECT_EQ(d->calls.size(), 41u);
}

TEST(GameHostRunState, SetsCurrentHostAndStoresPlainValues) {
  QzGame host;
  // Constructing a host is enough to make it the current one.
  EXPECT_EQ(currentHost, &host);
  host.SetKeyboardFlag(true);
  host.SetUpdateHertz(12);
  EXPECT_TRUE(host.KeyboardFlag());
  EXPECT_EQ(host.UpdateHertz(), 12);
  // The base host has no clock, display or path scheme of its own, so these answers are the
  // defaults that a platform's host overrides.
  EXPECT_EQ(host.ElapsedMillis(), 0);
  EXPECT_EQ(host.DesktopDisplayMode(), nullptr);
  EXPECT_TRUE(host.ListDisplayModes().IsEmptyRecord());
  EXPECT_EQ(host.MapPath("kelvaran://data/x"), String("kelvaran://data/x"));
}

// A derived type, thrown by pointer, so the host has to catch it through a pointer to the base
// class.
class Thrown : public ThrowableObject {};

TEST(GameHostUncaught, EscapingThrowableEndsWithTheReportAndStatusMinusOne) {
  // The report ends the process, so this runs in a child and the parent checks its output and
  // status.
  twtest::ChildResult r = twtest::RunInChild([] {
    QzGame host;
    RecordingDelegate* d = GcNew<RecordingDelegate>();
    d->hook = [](const std::string& call) {
      if (call == "update") throw GcNew<Thrown>();
    };
    host.AttachDelegate(d);
    host.DispatchStart();
    host.DispatchUpdate();
    // Reached only if the dispatch returned. The exact comparison of the output below would then
    // fail.
    std::printf("carried on\n");
  });
  EXPECT_TRUE(r.exited);
  // An exit status keeps only the low eight bits, so -1 arrives as 255.
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : Uncaught Kelvaran Exception\n");
}

// Only the runtime's own throwables end the program. A C++ exception from a handler has to reach
// the caller of the dispatch unchanged.
TEST(GameHostUncaught, OtherExceptionsPassThrough) {
  QzGame host;
  RecordingDelegate* d = GcNew<RecordingDelegate>();
  d->hook = [](const std::string& call) {
    if (call == "render") throw std::runtime_error("not ours");
  };
  host.AttachDelegate(d);
  host.DispatchStart();
  EXPECT_THROW(host.DispatchRender(), std::runtime_error);
}

// ---- [SECTION] Date

struct DateCase {
  int32_t length;
  int32_t written;  // elements the host fills
};

// The array's length decides how much is written: length 3 gets year, month and day only, and in
// length 10 the last three elements keep their old value.
TEST(GameHostDate, FillsAsManyFieldsAsFitAndLeavesTheRest) {
  const DateCase cases[] = {{0, 0}, {3, 3}, {10, 7}};
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.length);
    QzGame host;
    Array<int32_t> date = Array<int32_t>::NewArray(c.length);
    // No date field can be -7, so an element that still holds it was not written.
    for (int32_t i = 0; i < c.length; ++i) date[i] = -7;
    std::time_t before = std::time(nullptr);
    host.FillDateArray(date);
    std::tm t{};
    localtime_r(&before, &t);
    // The tm structure counts years from 1900 and months from 0, while the host gives the
    // calendar's numbers. The seventh element is expected to be 0.
    const int32_t expected[7] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                 t.tm_min,         t.tm_sec,     0};
    for (int32_t i = 0; i < c.length; ++i) {
      if (i >= c.written) {
        EXPECT_EQ(date[i], -7) << i;
      } else if (i < 3 || i == 6) {
        EXPECT_EQ(date[i], expected[i]) << i;  // a day boundary between reads is ignored
      } else {
        // Time passes between the test's reading of the clock and the host's, so hour, minute and
        // second are only checked for range. 60 allows for a leap second.
        EXPECT_GE(date[i], 0) << i;
        EXPECT_LE(date[i], i == 3 ? 23 : 60) << i;
      }
    }
  }
}

}  // namespace

// ---- [SECTION] A frame-driven host's passes
// A host whose platform calls one pass per displayed frame (a browser) and
// never waits: the base's pass keeps the update rate from the host's clock,
// one render per pass, at most four catch-up updates.

class FrameDrivenHost : public QzGame {
 public:
  // The tests move this by hand. It does not start at zero, so a schedule that confused clock time
  // with time since the start would show.
  double now = 100;
  double Seconds() override { return now; }
};

// The expected numbers are totals over all the passes of a case, not per pass.
struct PassCase {
  const char* name;
  int32_t hertz;
  std::vector<double> frameGaps;  // seconds between the passes
  int expectRenders;
  int expectUpdates;
};

// At 16 updates a second a period is four gaps of 1/64, so passes 1, 5, 9 and so on to 61 update,
// 16 in all. In the stall case the first pass gives one update, the one-second gap makes 16 due
// but only four run, and the cleared schedule then gives one in each of the last two passes.
TEST(FrameDrivenPasses, KeepTheUpdateRateOneRenderEachAndAtMostFourCatchUps) {
  twtest::StartCollector();
  // Rates and gaps that binary fractions hold exactly, so no rounding of
  // the clock moves an update to the next frame.
  const PassCase cases[] = {
      {"64 frames a second at 16 updates: one update every 4 frames",
       16, std::vector<double>(64, 1.0 / 64), 64, 16},
      {"16 frames a second: one update each", 16, std::vector<double>(32, 1.0 / 16), 32, 32},
      {"a one-second stall: four catch-up updates, then the schedule restarts",
       16, {0, 1.0, 1.0 / 16, 1.0 / 16}, 4, 1 + 4 + 1 + 1},
      {"rate 0: one update per pass", 0, std::vector<double>(10, 1.0 / 64), 10, 10},
  };
  for (const PassCase& c : cases) {
    FrameDrivenHost host;
    RecordingDelegate* d = GcNew<RecordingDelegate>();
    host.AttachDelegate(d);
    host.DispatchStart();
    host.SetUpdateHertz(c.hertz);
    for (double gap : c.frameGaps) {
      // The clock moves before the pass, so a gap of 0 runs the first pass at the very time of the
      // start.
      host.now += gap;
      host.RunFramePass();
    }
    EXPECT_EQ(static_cast<int>(d->Only("render").size()), c.expectRenders) << c.name;
    EXPECT_EQ(static_cast<int>(d->Only("update").size()), c.expectUpdates) << c.name;
  }
}

// The passes cover a whole second, in which a running host would update about twelve times.
// Rendering goes on so that the window still shows its picture.
TEST(FrameDrivenPasses, ASuspendedHostRendersButRunsNoUpdate) {
  twtest::StartCollector();
  FrameDrivenHost host;
  RecordingDelegate* d = GcNew<RecordingDelegate>();
  host.AttachDelegate(d);
  host.DispatchStart();
  host.SetUpdateHertz(12);
  host.DispatchSuspend();
  for (int i = 0; i < 30; ++i) {
    host.now += 1.0 / 30;
    host.RunFramePass();
  }
  EXPECT_EQ(d->Only("render").size(), 30u);
  EXPECT_TRUE(d->Only("update").empty());
}

// A host gives its clock as seconds only; the game's milliseconds are the
// same clock, truncated toward zero, so a frame-driven host (the browser's)
// times a pause on the clock that paces its updates.
TEST(FrameDrivenPasses, ElapsedMillisAreTheHostsSecondsTruncated) {
  // The host is never started and has no delegate, so the milliseconds depend on the clock alone.
  // 1.0009765625 seconds are 1000.9765625 ms and give 1000, where rounding would give 1001. The
  // largest case, 2000000000, still fits the 32-bit result, whose limit is 2147483647.
  FrameDrivenHost host;
  const std::pair<double, int32_t> cases[] = {
      {0, 0}, {0.0009765625, 0}, {1.0009765625, 1000}, {100, 100000}, {2000000, 2000000000}};
  for (const auto& [seconds, millis] : cases) {
    host.now = seconds;
    EXPECT_EQ(host.ElapsedMillis(), millis) << seconds;
  }
}
