// Joystick layouts and ports, and display modes, through the fake platform.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "host/glfw_game.h"
#include "tests/host/support/host_fakes.h"

namespace {

// The tests set joysticks, gamepads and video modes on a fake platform, then compare what
// QzGlfwGame makes of them with hand-worked values. A read fills the fixture's arrays, which
// Sticks() flattens to s0..s5 (x, y, z of index 0, then of index 1) and Pressed() turns into
// ascending button indices. The host remembers the joystick ids of its first scan, so a test plugs
// its pads in before the first read or count unless it registers the connection callback.
// Display-mode tests build their own platform and host, because the desktop mode is taken at
// construction.
class JoystickTest : public ::testing::Test {
 protected:
  // Declared before host, since members are built in order and the host asks the platform for the
  // desktop mode while it is being constructed.
  FakePlatform platform;
  QzGlfwGame host{&platform};
  Array<float> x = Array<float>::NewArray(2);
  Array<float> y = Array<float>::NewArray(2);
  Array<float> z = Array<float>::NewArray(2);
  // Longer than the 14-entry button maps, so tests can see what a read does to the entries past
  // them.
  Array<bool> buttons = Array<bool>::NewArray(32);

  bool Read(int32_t port) { return host.ReadJoystick(port, x, y, z, buttons); }
  std::vector<float> Sticks() const { return {x[0], y[0], z[0], x[1], y[1], z[1]}; }
  std::vector<int> Pressed() const {
    std::vector<int> out;
    for (int32_t k = 0; k < 32; ++k)
      if (buttons[k]) out.push_back(k);
    return out;
  }
};

// GLFW buttons pressed at the given indices, out of count.
std::vector<unsigned char> ButtonsDown(int count, std::initializer_list<int> down) {
  // The count matters as much as the presses, because the number of buttons helps choose the
  // layout. Indices in down must be below count; nothing checks them.
  std::vector<unsigned char> b(count, 0);
  for (int i : down) b[i] = 1;
  return b;
}

// The axis values differ in size, so a swapped axis or lost sign shows up. Axis 2 feeds two
// outputs with opposite signs: 0.3 gives s2 = 0.3 and s5 = -0.3. In the button map the position is
// the result and the entry is the GLFW button, so entry 13 at position 8 reports button 8.
TEST_F(JoystickTest, LayoutAForFiveAxesAndFourteenButtons) {
  platform.joysticks[0] = {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, ButtonsDown(14, {0, 8, 13}), true};
  ASSERT_TRUE(Read(0));
  // s0 = a0, s1 = -a1, s2 = a2, s3 = a4, s4 = -a3, s5 = -a2
  EXPECT_EQ(Sticks(), (std::vector<float>{0.1f, -0.2f, 0.3f, 0.5f, -0.4f, -0.3f}));
  // Map 0,1,2,3,4,5,6,7,13,10,11,12,8,9: GLFW 0 -> 0, 13 -> 8, 8 -> 12.
  EXPECT_EQ(Pressed(), (std::vector<int>{0, 8, 12}));
}

// Four axes and sixteen buttons miss layout A's five and fourteen. Buttons 6 and 7 act as triggers
// here and read as 1 or 0, so the held button 6 appears as s2 = 1.0 and not in Pressed().
TEST_F(JoystickTest, LayoutBForAnythingElse) {
  platform.joysticks[0] = {{0.1f, 0.2f, 0.3f, 0.4f}, ButtonsDown(16, {0, 6, 15}), true};
  ASSERT_TRUE(Read(0));
  // s0 = a0, s1 = a1, s2 = button 6, s3 = a2, s4 = -a3, s5 = button 7
  EXPECT_EQ(Sticks(), (std::vector<float>{0.1f, 0.2f, 1.0f, 0.3f, -0.4f, 0.0f}));
  // Map 1,2,0,3,4,5,8,9,15,12,13,14,10,11: GLFW 0 -> 2, 15 -> 8; 6 is unmapped.
  EXPECT_EQ(Pressed(), (std::vector<int>{2, 8}));
}

TEST_F(JoystickTest, MissingAxesAndButtonsReadAsZero) {
  // 14 buttons but 2 axes: layout B, whose map names button 15.
  platform.joysticks[0] = {{0.5f, -0.5f}, ButtonsDown(14, {1, 2, 7}), true};
  ASSERT_TRUE(Read(0));
  // Axes 2 and 3 are absent and count as 0, so s4 is a negated zero, which compares equal to 0.
  // Button 7 is held and gives s5 = 1.0.
  EXPECT_EQ(Sticks(), (std::vector<float>{0.5f, -0.5f, 0.0f, 0.0f, -0.0f, 1.0f}));
  EXPECT_EQ(Pressed(), (std::vector<int>{0, 1}));
  // A connected joystick with empty lists is still a successful read, with zeros throughout.
  platform.joysticks[0] = {{}, {}, true};
  ASSERT_TRUE(Read(0));
  EXPECT_EQ(Sticks(), (std::vector<float>(6, 0.0f)));
  EXPECT_TRUE(Pressed().empty());
}

TEST_F(JoystickTest, EntriesPastTheMapAreCleared) {
  platform.joysticks[0] = {{0, 0, 0, 0, 0}, ButtonsDown(14, {}), true};
  // Starting from true shows that a read writes false itself, both to the mapped entries and to
  // 14..31, so stale presses from an earlier read cannot survive.
  for (int32_t k = 0; k < 32; ++k) buttons[k] = true;
  ASSERT_TRUE(Read(0));
  EXPECT_TRUE(Pressed().empty());
}

// Ports number the found ids in ascending order: ids 3 and 9 become ports 0 and 1. Port 2 has no
// joystick, while -1 and 4 lie outside the four ports; these read false.
TEST_F(JoystickTest, PortsFollowTheFirstScan) {
  platform.joysticks[3] = {{0.25f}, {}, true};
  platform.joysticks[9] = {{0.75f}, {}, true};
  EXPECT_TRUE(Read(1));
  EXPECT_EQ(x[0], 0.75f);  // port 1 is the second id found, 9
  EXPECT_FALSE(Read(2));
  EXPECT_FALSE(Read(-1));
  EXPECT_FALSE(Read(4));
  platform.joysticks[12] = {{1}, {}, true};  // plugged in later: not seen
  EXPECT_FALSE(Read(2));
  EXPECT_EQ(host.JoystickCount(false), 2);
  // Passing true scans again and finds 3, 9 and 12, where false only reports the remembered count.
  EXPECT_EQ(host.JoystickCount(true), 3);
}

TEST_F(JoystickTest, AtMostFourOfSixteenIds) {
  // Each axis value equals its joystick id, so the value read back tells which id a port leads to.
  // The four lowest ids are kept and 11 is dropped, which makes port 3 read 7.0.
  for (int32_t id : {1, 2, 5, 7, 11}) platform.joysticks[id] = {{static_cast<float>(id)}, {}, true};
  platform.joysticks[16] = {{16}, {}, true};  // beyond GLFW's ids
  EXPECT_EQ(host.JoystickCount(false), 4);
  EXPECT_EQ(std::vector<int32_t>(host.joystickIds, host.joystickIds + 4),
            (std::vector<int32_t>{1, 2, 5, 7}));
  ASSERT_TRUE(Read(3));
  EXPECT_EQ(x[0], 7.0f);
}

TEST_F(JoystickTest, UnpluggedJoystickReadsFalse) {
  platform.joysticks[0] = {{0.5f}, {}, true};
  ASSERT_TRUE(Read(0));
  // The id is still remembered from the first scan; the failure has to come from the read itself.
  platform.joysticks[0].readable = false;
  EXPECT_FALSE(Read(0));
}

// ---- [SECTION] Pads GLFW has a mapping for

// A common pad on Linux as GLFW's gamepad mapping reports it. Its raw lists
// (11 buttons and a hat) would fall to layout B and read wrongly; the mapping
// wins whenever GLFW has one.
TEST_F(JoystickTest, MappedPadFillsTheFrameworkOrderAndLayoutASigns) {
  platform.ConnectGamepad(0, true);
  // Raw values that would give wrong sticks and extra presses if the read used them in place of
  // the mapping.
  platform.joysticks[0] = {std::vector<float>(6, 0.9f), ButtonsDown(15, {0, 1, 2}), true};
  // A reference into the platform's state, so changes made below are seen by the next read.
  QzGamepadState& pad = platform.gamepads[0].state;
  struct ButtonCase {
    int glfwButton;
    int frameworkButton;
  };
  const ButtonCase cases[] = {
      {GLFW_GAMEPAD_BUTTON_A, 0},           {GLFW_GAMEPAD_BUTTON_B, 1},
      {GLFW_GAMEPAD_BUTTON_X, 2},           {GLFW_GAMEPAD_BUTTON_Y, 3},
      {GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, 4}, {GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER, 5},
      {GLFW_GAMEPAD_BUTTON_BACK, 6},        {GLFW_GAMEPAD_BUTTON_START, 7},
      {GLFW_GAMEPAD_BUTTON_DPAD_LEFT, 8},   {GLFW_GAMEPAD_BUTTON_DPAD_UP, 9},
      {GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, 10}, {GLFW_GAMEPAD_BUTTON_DPAD_DOWN, 11},
      {GLFW_GAMEPAD_BUTTON_LEFT_THUMB, 12}, {GLFW_GAMEPAD_BUTTON_RIGHT_THUMB, 13},
      {GLFW_GAMEPAD_BUTTON_GUIDE, -1},
  };
  for (const ButtonCase& c : cases) {
    pad = QzGamepadState{};
    pad.buttons[c.glfwButton] = GLFW_PRESS;
    ASSERT_TRUE(Read(0));
    std::vector<int> expected;
    if (c.frameworkButton >= 0) expected.push_back(c.frameworkButton);
    EXPECT_EQ(Pressed(), expected) << "GLFW gamepad button " << c.glfwButton;
  }
  // Left stick right and up, right stick left and down, left trigger half,
  // right trigger released: y is up-positive, triggers 0..1.
  pad = QzGamepadState{};
  // GLFW's order: left x, left y, right x, right y, left trigger, right trigger. The y axes are
  // negated, so -1.0 becomes 1.0 and 0.25 becomes -0.25. Triggers go from -1..1 to 0..1 by (a + 1)
  // / 2: 0.0 gives 0.5 and -1.0 gives 0.0.
  float axes[6] = {0.75f, -1.0f, -0.5f, 0.25f, 0.0f, -1.0f};
  for (int i = 0; i < 6; ++i) pad.axes[i] = axes[i];
  ASSERT_TRUE(Read(0));
  EXPECT_EQ(Sticks(), (std::vector<float>{0.75f, 1.0f, 0.5f, -0.5f, -0.25f, 0.0f}));
}

TEST_F(JoystickTest, ConnectionsAreFoundAndAnUnpluggedPadReadsFalse) {
  // Registering the callback is what lets the host notice later connections; in
  // PortsFollowTheFirstScan, without it, a late joystick stays unseen.
  platform.WatchJoysticks(QzGlfwGame::OnJoystickConnection);
  EXPECT_FALSE(Read(0)) << "nothing connected at the first scan";
  platform.ConnectGamepad(2, true);
  platform.gamepads[2].state.buttons[GLFW_GAMEPAD_BUTTON_START] = GLFW_PRESS;
  ASSERT_TRUE(Read(0)) << "a pad plugged in after the first scan is found";
  EXPECT_EQ(Pressed(), std::vector<int>{7});
  platform.ConnectGamepad(2, false);
  EXPECT_FALSE(Read(0)) << "unplugged with Start held: no reading, so nothing stays held";
  EXPECT_EQ(host.JoystickCount(false), 0);
}

// ---- [SECTION] Display modes

struct ModeListCase {
  const char* name;
  std::vector<QzVideoMode> modes;
  // Expected width and height pairs, in the order the platform lists them.
  std::vector<std::pair<int32_t, int32_t>> kept;
};

// Only modes at exactly 60 Hz or 0 Hz stay, so 59 and 75 are dropped. The two 640x480 entries
// differ in colour bits alone and both remain.
TEST(DisplayModes, KeptByRefreshRateInGlfwOrder) {
  const ModeListCase cases[] = {
      {"none", {}, {}},
      {"all 75 Hz", {{640, 480, 8, 8, 8, 75}, {800, 600, 8, 8, 8, 75}}, {}},
      {"60 and 0 Hz kept, duplicates too",
       {{640, 480, 8, 8, 8, 60},
        {640, 480, 5, 6, 5, 60},
        {800, 600, 8, 8, 8, 75},
        {1024, 768, 8, 8, 8, 0},
        {1280, 1024, 8, 8, 8, 59}},
       {{640, 480}, {640, 480}, {1024, 768}}},
  };
  for (const ModeListCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.modes = c.modes;
    QzGlfwGame host(&platform);
    Array<QzDisplayMode*> modes = host.ListDisplayModes();
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int32_t i = 0; i < modes.Length(); ++i) {
      sizes.push_back({modes[i]->width, modes[i]->height});
      // The result carries just the size; even a mode listed at 60 Hz has hertz 0.
      EXPECT_EQ(modes[i]->format + modes[i]->depth + modes[i]->hertz, 0);
    }
    EXPECT_EQ(sizes, c.kept);
    if (c.kept.empty()) {
      EXPECT_TRUE(modes.IsEmptyRecord()) << "the shared empty array";
    }
  }
}

TEST(DisplayModes, DesktopModeIsReadOnceAtConstruction) {
  FakePlatform platform;
  platform.currentMode = {1920, 1080, 8, 8, 8, 60};
  QzGlfwGame host(&platform);
  // Changing the platform's mode after construction must not alter the answer, which stays
  // 1920x1080.
  platform.currentMode = {800, 600, 8, 8, 8, 60};
  QzDisplayMode* mode = host.DesktopDisplayMode();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->width, 1920);
  EXPECT_EQ(mode->height, 1080);

  // With no current mode to read, the host still returns an object, sized 0x0, rather than null.
  FakePlatform noMonitor;
  noMonitor.hasCurrentMode = false;
  QzGlfwGame bare(&noMonitor);
  mode = bare.DesktopDisplayMode();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->width, 0);
  EXPECT_EQ(mode->height, 0);
}

}  // namespace
