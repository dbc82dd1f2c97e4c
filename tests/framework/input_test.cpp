// The input device driven the way the host drives it: events between two
// updates, then the update's reads, then ClearHits.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <functional>
#include <vector>

#include "framework/app.h"
#include "framework/input.h"
#include "host/game_host.h"
#include "tests/support/heap_fixture.h"

namespace {

using Event = c_QzGameEvent;

// A host whose joysticks are scripted: ports below presentPorts answer with
// the buttons in pressed[port]; the first port at or above it is absent.
class JoystickHost : public QzGame {
 public:
  int32_t presentPorts = 0;
  std::vector<int32_t> pressed[4];
  std::vector<int32_t> portsAsked;

  bool ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                    Array<bool> buttons) override {
    portsAsked.push_back(port);
    if (port >= presentPorts) return false;
    x[0] = 0.5f, y[0] = -0.5f, z[0] = 0;
    for (int32_t b = 0; b < buttons.Length(); ++b) buttons[b] = false;
    for (int32_t b : pressed[port]) buttons[b] = true;
    return true;
  }
};

class InputTest : public ::testing::Test {
 public:
  JoystickHost host;

  void SetUp() override {
    twtest::StartCollector();
    gameHost = &host;  // the framework reaches the host through gameHost only
    InstallInputDevice(GcNew<c_InputDevice>());
    // Only the global holds the device: cycles must not lose it or its arrays.
    twtest::FullCycles();
    twtest::Churn<c_JoyState>(20);
  }
  void TearDown() override { inputDevice = nullptr; }

  c_InputDevice* dev() { return inputDevice; }
  void Key(int32_t event, int32_t code) { dev()->ApplyKeyEvent(event, code); }
  void Press(int32_t code) { Key(Event::EventKeyDown, code); }
  void Release(int32_t code) { Key(Event::EventKeyUp, code); }
  void Update() {
    twtest::FullCycles();
    dev()->ClearHits();
  }
};

// Sequences of key events between two updates and what the next update
// reads; the update after that must see no hits at all.
TEST_F(InputTest, PressesBetweenUpdates) {
  struct Case {
    const char* name;
    std::function<void(InputTest&)> events;
    std::vector<std::array<int32_t, 3>> expect;  // code, KeyHits, KeyIsDown
  } cases[] = {
      {"press and release twice",
       [](InputTest& t) { t.Press(32), t.Release(32), t.Press(32), t.Release(32); },
       {{32, 2, 0}}},
      {"held with repeats", [](InputTest& t) { t.Press(37), t.Press(37), t.Press(37); },
       {{37, 1, 1}}},
      {"release of a key never pressed", [](InputTest& t) { t.Release(40); }, {{40, 0, 0}}},
      {"left button marks its touch companion",
       [](InputTest& t) {
         t.dev()->ApplyMouseEvent(Event::EventButtonDown, 0, 5, 6, 0);
       },
       {{1, 1, 1}, {384, 1, 1}}},
      {"left button pressed and released",
       [](InputTest& t) {
         t.dev()->ApplyMouseEvent(Event::EventButtonDown, 0, 5, 6, 0);
         t.dev()->ApplyMouseEvent(Event::EventButtonUp, 0, 9, 9, 0);
       },
       {{1, 1, 0}, {384, 1, 0}}},
      {"first touch marks the left button",
       [](InputTest& t) { t.dev()->ApplyTouchEvent(Event::EventTouchBegin, 0, 1, 2); },
       {{1, 1, 1}, {384, 1, 1}}},
      {"right and middle buttons", [](InputTest& t) {
         t.dev()->ApplyMouseEvent(Event::EventButtonDown, 1, 0, 0, 0);
         t.dev()->ApplyMouseEvent(Event::EventButtonDown, 2, 0, 0, 0);
       },
       {{2, 1, 1}, {3, 1, 1}, {1, 0, 0}}},
      {"codes outside the range read 0",
       [](InputTest& t) {
         t.Press(0), t.Press(512), t.Press(-1), t.Press(100000);
         t.dev()->ApplyMouseEvent(Event::EventButtonDown, 511, 0, 0, 0);
         t.dev()->ApplyTouchEvent(Event::EventTouchBegin, 32, 0, 0);
         t.dev()->ApplyTouchEvent(Event::EventTouchBegin, -1, 0, 0);
       },
       {{0, 0, 0}, {512, 0, 0}, {-1, 0, 0}, {416, 0, 0}, {383, 0, 0}}},
      {"close and back are ordinary keys to the device",
       [](InputTest& t) { t.Press(432), t.Press(416); }, {{432, 1, 1}, {416, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallInputDevice(GcNew<c_InputDevice>());
    c.events(*this);
    twtest::FullCycles();
    for (auto [code, hits, down] : c.expect) {
      EXPECT_EQ(KeyHits(code), hits) << "hits of " << code;
      EXPECT_EQ(KeyIsDown(code), down) << "held " << code;
    }
    Update();
    for (auto [code, hits, down] : c.expect) {
      EXPECT_EQ(KeyHits(code), 0) << "hits of " << code << " after the update";
      EXPECT_EQ(KeyIsDown(code), down) << "held " << code << " after the update";
    }
  }
}

TEST_F(InputTest, The34thPressIsLostButHeld) {
  for (int32_t i = 0; i < 34; ++i) Press(60 + i);
  for (int32_t i = 0; i < 33; ++i) EXPECT_EQ(KeyHits(60 + i), 1) << 60 + i;
  EXPECT_EQ(KeyHits(93), 0);
  EXPECT_EQ(KeyIsDown(93), 1);
  Update();
  for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(KeyHits(60 + i), 0) << 60 + i;
  // The queue is usable again after the update.
  Release(93);
  Press(93);
  EXPECT_EQ(KeyHits(93), 1);
}

TEST_F(InputTest, The33rdCharacterIsLost) {
  for (int32_t i = 0; i < 33; ++i) Key(Event::EventCharacter, 'a' + i);
  Key(Event::EventCharacter, 65536 + 37);  // a navigation key, also beyond the limit
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(TakeChar(), 'a' + i);
  EXPECT_EQ(TakeChar(), 0);
  EXPECT_EQ(TakeChar(), 0);
  Update();
  EXPECT_EQ(TakeChar(), 0);
  Key(Event::EventCharacter, 65536 + 37);
  Key(Event::EventCharacter, 127);
  EXPECT_EQ(TakeChar(), 65536 + 37);
  EXPECT_EQ(TakeChar(), 127);
  EXPECT_EQ(TakeChar(), 0);
}

TEST_F(InputTest, PointerWheelTouchesAndTilt) {
  dev()->ApplyMouseEvent(Event::EventPointerMove, -1, 10, 20, 0);
  EXPECT_EQ(dev()->pointerX, 10);
  EXPECT_EQ(dev()->pointerY, 20);
  EXPECT_EQ(dev()->touchXs[0], 10);
  // The desktop host sends a wheel turn with no position.
  dev()->ApplyMouseEvent(Event::EventPointerMove, -1, 0, 0, 3);
  EXPECT_EQ(dev()->pointerX, 0);
  EXPECT_EQ(dev()->pointerY, 0);
  EXPECT_EQ(dev()->wheelZ, 3);
  dev()->ApplyMouseEvent(Event::EventPointerMove, -1, 7, 8, 0);
  EXPECT_EQ(dev()->pointerX, 7);
  EXPECT_EQ(dev()->wheelZ, 0);
  // A release leaves the pointer where it was.
  dev()->ApplyMouseEvent(Event::EventButtonUp, 0, 99, 99, 0);
  EXPECT_EQ(dev()->pointerX, 7);
  // Touch 0 moves the pointer, others only their own slot; wheelZ stays.
  dev()->ApplyMouseEvent(Event::EventPointerMove, -1, 7, 8, 2);
  dev()->ApplyTouchEvent(Event::EventTouchMove, 0, 30, 40);
  dev()->ApplyTouchEvent(Event::EventTouchMove, 31, 50, 60);
  EXPECT_EQ(dev()->pointerX, 30);
  EXPECT_EQ(dev()->pointerY, 40);
  EXPECT_EQ(dev()->wheelZ, 2);
  EXPECT_EQ(dev()->touchXs[31], 50);
  EXPECT_EQ(dev()->touchYs[31], 60);
  dev()->ApplyTouchEvent(Event::EventTouchEnd, 31, 1, 1);
  EXPECT_EQ(dev()->touchXs[31], 50);
  dev()->ApplyMotionEvent(Event::EventAcceleration, 0, 0.25f, -1, 9.5f);
  dev()->ApplyMotionEvent(Event::EventPointerMove, 0, 5, 5, 5);
  EXPECT_EQ(dev()->tiltX, 0.25f);
  EXPECT_EQ(dev()->tiltY, -1);
  EXPECT_EQ(dev()->tiltZ, 9.5f);
}

// A touch keeps where it began (only its begin sets it), so a finger put
// down, moved and lifted between two updates still tells its travel; and
// the first touch's press says whether it came from a finger or from its
// companion, the left mouse button.
TEST_F(InputTest, TouchesKeepWhereTheyBeganAndWhichDevicePressed) {
  EXPECT_FALSE(PressedByTouch());
  dev()->ApplyTouchEvent(Event::EventTouchBegin, 0, 10, 20);
  dev()->ApplyTouchEvent(Event::EventTouchMove, 0, 74, 22);
  dev()->ApplyTouchEvent(Event::EventTouchEnd, 0, 80, 25);
  EXPECT_EQ(TouchBeganX(0), 10);
  EXPECT_EQ(TouchBeganY(0), 20);
  EXPECT_EQ(TouchX(0), 74);
  EXPECT_EQ(TouchY(0), 22);
  EXPECT_EQ(KeyHits(KeyCodeTouchBase), 1);
  EXPECT_TRUE(PressedByTouch());
  dev()->ApplyTouchEvent(Event::EventTouchBegin, 5, 1, 2);
  EXPECT_EQ(TouchBeganX(5), 1);
  EXPECT_TRUE(PressedByTouch()) << "another finger leaves the first's device as it was";
  dev()->ApplyMouseEvent(Event::EventButtonDown, 1, 3, 4, 0);
  EXPECT_TRUE(PressedByTouch()) << "a right click is not the first touch's companion";
  dev()->ApplyMouseEvent(Event::EventButtonDown, 0, 3, 4, 0);
  EXPECT_FALSE(PressedByTouch());
  EXPECT_EQ(TouchBeganX(0), 10) << "a click moves the pointer, not where a touch began";
  for (int32_t bad : {-1, TouchCount}) {
    EXPECT_EQ(TouchX(bad), 0);
    EXPECT_EQ(TouchBeganY(bad), 0);
  }
}

TEST_F(InputTest, JoystickButtonsBecomeKeysUntilAPortIsMissing) {
  // No joystick: only port 0 is asked, no joystick code is ever held.
  dev()->PollJoypads();
  EXPECT_EQ(host.portsAsked, std::vector<int32_t>{0});
  for (int32_t code = 256; code < 384; ++code) ASSERT_EQ(KeyIsDown(code), 0);

  // Two pads: ports 0 and 1 read, 2 asked and found missing, 3 never asked.
  host.portsAsked.clear();
  host.presentPorts = 2;
  host.pressed[0] = {0};
  host.pressed[1] = {2, 31};
  dev()->PollJoypads();
  EXPECT_EQ(host.portsAsked, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(KeyIsDown(256), 1);
  EXPECT_EQ(KeyHits(256 + 32 + 2), 1);
  EXPECT_EQ(KeyIsDown(256 + 32 + 31), 1);
  EXPECT_EQ(dev()->joypads[1]->axisX[0], 0.5f);
  Update();

  // Still held at the next poll: no new hit. Released: no longer held.
  host.pressed[1] = {31};
  dev()->PollJoypads();
  EXPECT_EQ(KeyHits(256), 0);
  EXPECT_EQ(KeyIsDown(256), 1);
  EXPECT_EQ(KeyIsDown(256 + 32 + 2), 0);
  EXPECT_EQ(KeyIsDown(256 + 32 + 31), 1);

  // A port that goes missing (a pad unplugged with a button held) reads
  // released: no button stays held, no stick stays deflected.
  host.presentPorts = 1;
  host.pressed[0] = {};
  dev()->PollJoypads();
  EXPECT_EQ(KeyIsDown(256), 0);
  EXPECT_EQ(KeyIsDown(256 + 32 + 31), 0);
  EXPECT_FALSE(dev()->joypads[1]->buttonDown[31]);
  EXPECT_EQ(JoyX(1, 0), 0.0f);
  EXPECT_EQ(JoyX(0, 0), 0.5f);
  EXPECT_EQ(JoyY(0, 0), -0.5f);
}

TEST_F(InputTest, StickQueriesOutOfRangeReadZero) {
  host.presentPorts = 1;
  dev()->PollJoypads();
  EXPECT_EQ(JoyX(0, 0), 0.5f);
  for (auto [port, stick] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 2}}) {
    EXPECT_EQ(JoyX(port, stick), 0.0f) << port << "," << stick;
    EXPECT_EQ(JoyY(port, stick), 0.0f);
    EXPECT_EQ(JoyZ(port, stick), 0.0f);
  }
  EXPECT_EQ(JoyKey(1, JoyButtonStart), 256 + 32 + 7);
}

TEST_F(InputTest, QueuedCharactersFollowTypedOnesAndCountAsWaiting) {
  Key(Event::EventCharacter, 'a');
  QueueChar('b');
  EXPECT_EQ(CharsWaiting(), 2);
  EXPECT_EQ(TakeChar(), 'a');
  EXPECT_EQ(CharsWaiting(), 1);
  EXPECT_EQ(TakeChar(), 'b');
  EXPECT_EQ(CharsWaiting(), 0);
  Update();
  for (int i = 0; i < 40; ++i) QueueChar('c');
  EXPECT_EQ(CharsWaiting(), 32) << "the queue's limit holds for queued characters too";
  Update();
  EXPECT_EQ(CharsWaiting(), 0);
}

// The device is held by its root only; everything it holds must come
// through full cycles (a missed trace would leave an array dead).
TEST_F(InputTest, CollectionKeepsEveryPartOfTheDevice) {
  for (int i = 0; i < 2; ++i) {
    twtest::FullCycles();
    twtest::Churn<c_JoyState>(20);
  }
  c_InputDevice* d = dev();
  const gc_object* parts[] = {d->joypads.get().GetRep(), d->keyIsDown.get().GetRep(),
                              d->hitQueue.get().GetRep(), d->hitCounts.get().GetRep(),
                              d->charQueue.get().GetRep(), d->touchXs.get().GetRep(),
                              d->touchYs.get().GetRep()};
  for (size_t i = 0; i < std::size(parts); ++i) EXPECT_TRUE(GcIsLiveObject(parts[i])) << i;
  for (int32_t port = 0; port < JoyPortCount; ++port) {
    c_JoyState* joy = d->joypads[port];
    ASSERT_TRUE(GcIsLiveObject(joy)) << port;
    EXPECT_TRUE(GcIsLiveObject(joy->axisX.get().GetRep()));
    EXPECT_TRUE(GcIsLiveObject(joy->axisY.get().GetRep()));
    EXPECT_TRUE(GcIsLiveObject(joy->axisZ.get().GetRep()));
    EXPECT_TRUE(GcIsLiveObject(joy->buttonDown.get().GetRep()));
  }
}

TEST(InputWithoutDevice, QueriesReadZero) {
  inputDevice = nullptr;
  EXPECT_EQ(KeyIsDown(32), 0);
  EXPECT_EQ(KeyHits(32), 0);
  EXPECT_EQ(TakeChar(), 0);
}

}  // namespace
