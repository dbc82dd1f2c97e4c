// The desktop host's platform for tests: one fake for every suite.
//
// FakePlatform answers what a test cannot make the real GLFW show: a clock
// that only moves when the loop sleeps or the test says so, focus, joysticks
// and monitor modes. By default it runs no real event poll (set
// pollRealEvents for a test with a real window) and reports one 1024 x 768
// monitor; NoMonitor() makes it a platform without a display, so a host can
// be constructed where GLFW was never started.
//
// HeadlessHost() is the process-wide desktop host for suites that need the
// host's file services or decoders but no window: made once, on a
// FakePlatform without a monitor, and never destroyed (the host lives until
// the process ends, as in the program).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/glfw_game.h"

namespace twtest {

struct FakeJoystick {
  std::vector<float> axes;
  std::vector<unsigned char> buttons;
  bool readable = true;  // false: present but its lists are unavailable
};

// A pad GLFW has a mapping for; present through `joysticks` as well.
struct FakeGamepad {
  QzGamepadState state;
};

class FakePlatform : public HostPlatform {
 public:
  double now = 100.0;
  bool focused = true;
  bool pollRealEvents = false;  // also run GLFW's own event poll
  std::vector<int32_t> sleeps;
  std::vector<bool> waits;
  std::map<int32_t, FakeJoystick> joysticks;
  std::map<int32_t, FakeGamepad> gamepads;  // ids that GLFW would map
  void (*joystickWatcher)(int, int) = nullptr;
  std::vector<QzVideoMode> modes;
  bool hasCurrentMode = true;
  QzVideoMode currentMode{1024, 768, 8, 8, 8, 0};
  float contentScale = 1;  // the one monitor's; its work area is currentMode's size

  // No monitor at all: no modes and no current mode.
  FakePlatform& NoMonitor();

  double Time() override { return now; }
  void SleepMillis(int32_t ms) override;
  void ProcessEvents(bool wait) override;
  bool WindowFocused(GLFWwindow*) override { return focused; }
  void WatchWindowLoss(GLFWwindow*, void (*)()) override {}
  bool WindowLost(bool) override { return false; }
  bool JoystickPresent(int32_t id) override { return joysticks.count(id) != 0; }
  const float* JoystickAxes(int32_t id, int32_t* count) override;
  const unsigned char* JoystickButtons(int32_t id, int32_t* count) override;
  bool GamepadState(int32_t id, QzGamepadState* state) override;
  void WatchJoysticks(void (*changed)(int, int)) override { joystickWatcher = changed; }
  // Plugs a mapped pad in at id (unplugs it with connected false) and tells
  // the watcher as GLFW would.
  void ConnectGamepad(int32_t id, bool connected);
  std::vector<QzVideoMode> VideoModes() override { return modes; }
  bool CurrentVideoMode(QzVideoMode* mode) override;
  // The one monitor (currentMode, contentScale) on which every window lies;
  // its handle is GLFW's primary monitor when GLFW has one.
  bool WindowMonitor(GLFWwindow* window, QzMonitorInfo* monitor) override;
};

// The process-wide host without a display (see above); it is currentHost.
QzGlfwGame* HeadlessHost();

// A desktop host over the real display (GLFW started first; the test program
// ends with a message when there is no display to start it on), with the
// real platform or the one given (a fake clock over the real one). No window
// yet; it becomes currentHost. The one start-up of a display host in the
// suites: each harness adds its own collector, globals and window.
QzKelvaranGame* StartDisplayHost(HostPlatform* platform = DefaultHostPlatform());

}  // namespace twtest
