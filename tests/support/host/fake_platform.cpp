/*
 * Answers the host's platform calls from plain fields that a test sets, and records the sleeps and
 * event waits the host asks for. Pads live in two maps, one for raw axes and buttons and one for
 * mapped state, and a mapped answer needs an entry in both. The two functions at the end pair a
 * game host with such a fake or with the platform passed in.
 */
#include "tests/support/host/fake_platform.h"

#include <cstdio>
#include <cstdlib>

#include <GLFW/glfw3.h>

namespace twtest {

FakePlatform& FakePlatform::NoMonitor() {
  modes.clear();
  hasCurrentMode = false;
  return *this;
}

void FakePlatform::SleepMillis(int32_t ms) {
  sleeps.push_back(ms);
  // Sleeping 250 ms takes now from 100.0 to 100.25 without any real delay.
  now += ms / 1000.0;
}

void FakePlatform::ProcessEvents(bool wait) {
  waits.push_back(wait);
  if (pollRealEvents) glfwPollEvents();
}

const float* FakePlatform::JoystickAxes(int32_t id, int32_t* count) {
  auto it = joysticks.find(id);
  if (it == joysticks.end() || !it->second.readable) return nullptr;
  *count = static_cast<int32_t>(it->second.axes.size());
  // Null means unreadable, so a readable pad with no axes returns a valid pointer and a count of
  // 0.
  static const float none = 0;
  return it->second.axes.empty() ? &none : it->second.axes.data();
}

const unsigned char* FakePlatform::JoystickButtons(int32_t id, int32_t* count) {
  auto it = joysticks.find(id);
  if (it == joysticks.end() || !it->second.readable) return nullptr;
  *count = static_cast<int32_t>(it->second.buttons.size());
  static const unsigned char none = 0;
  return it->second.buttons.empty() ? &none : it->second.buttons.data();
}

bool FakePlatform::GamepadState(int32_t id, QzGamepadState* state) {
  auto it = gamepads.find(id);
  if (it == gamepads.end() || joysticks.count(id) == 0) return false;
  *state = it->second.state;
  return true;
}

void FakePlatform::ConnectGamepad(int32_t id, bool connected) {
  if (connected) {
    joysticks[id] = FakeJoystick{std::vector<float>(6, 0.0f), std::vector<unsigned char>(15, 0), true};
    gamepads[id] = FakeGamepad{};
  } else {
    joysticks.erase(id);
    gamepads.erase(id);
  }
  // Called after the maps change, so a watcher that queries the pad sees its new state.
  if (joystickWatcher) joystickWatcher(id, connected ? GLFW_CONNECTED : GLFW_DISCONNECTED);
}

bool FakePlatform::CurrentVideoMode(QzVideoMode* mode) {
  if (hasCurrentMode) *mode = currentMode;
  return hasCurrentMode;
}

bool FakePlatform::WindowMonitor(GLFWwindow* window, QzMonitorInfo* monitor) {
  if (!hasCurrentMode) return false;
  // A null window makes no GLFW call, so that case also works before glfwInit.
  monitor->handle = window ? glfwGetPrimaryMonitor() : nullptr;
  monitor->contentScale = contentScale;
  monitor->mode = currentMode;
  monitor->workWidth = currentMode.width;
  monitor->workHeight = currentMode.height;
  return true;
}

QzGlfwGame* HeadlessHost() {
  static FakePlatform* platform = &(new FakePlatform)->NoMonitor();
  static QzGlfwGame* host = new QzKelvaranGame(platform);
  return host;
}

QzKelvaranGame* StartDisplayHost(HostPlatform* platform) {
  if (!glfwInit()) {
    std::fprintf(stderr, "glfwInit failed: no display to start a desktop host on (DISPLAY unset?)\n");
    std::abort();
  }
  return new QzKelvaranGame(platform);
}

}  // namespace twtest
