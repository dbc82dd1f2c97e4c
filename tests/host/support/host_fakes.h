// Test doubles for the host: a recording delegate, a fake platform (clock,
// sleeping, focus, joysticks, monitor modes). Every host test runs on a
// started collector (twtest::StartCollector, once per process).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/glfw_game.h"

// Records every handler call as a line of text ("update", "key 1 32",
// "mouse 6 -1 0 0 2"). Hooks run inside the handlers, so a test can act
// the way a framework would (change the rate, throw, close the window).
class RecordingDelegate : public QzGameDelegate {
 public:
  std::vector<std::string> calls;
  std::function<void(const std::string&)> hook;

  void HandleStart() override { Record("start"); }
  void HandleSuspend() override { Record("suspend"); }
  void HandleResume() override { Record("resume"); }
  void HandleUpdate() override { Record("update"); }
  void HandleRender() override { Record("render"); }
  void HandleKey(int32_t event, int32_t key) override {
    Record("key " + std::to_string(event) + " " + std::to_string(key));
  }
  void HandleMouse(int32_t event, int32_t data, float x, float y, float z) override {
    Record("mouse " + std::to_string(event) + " " + std::to_string(data) + " " + Num(x) + " " +
           Num(y) + " " + Num(z));
  }
  void HandleTouch(int32_t event, int32_t data, float x, float y) override {
    Record("touch " + std::to_string(event) + " " + std::to_string(data) + " " + Num(x) + " " +
           Num(y));
  }
  void HandleMotion(int32_t event, int32_t data, float x, float y, float z) override {
    Record("motion " + std::to_string(event) + " " + std::to_string(data) + " " + Num(x) + " " +
           Num(y) + " " + Num(z));
  }
  void HandleDiscardGraphics() override { Record("discard"); }

  // The recorded calls whose text starts with prefix.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }

 private:
  static std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }
  void Record(const std::string& call) {
    calls.push_back(call);
    if (hook) hook(call);
  }
};

struct FakeJoystick {
  std::vector<float> axes;
  std::vector<unsigned char> buttons;
  bool readable = true;  // false: present but its lists are unavailable
};

// A platform whose clock only moves when the loop sleeps or a test says so.
class FakePlatform : public HostPlatform {
 public:
  double now = 100.0;
  bool focused = true;
  bool pollRealEvents = false;  // also run GLFW's own event poll
  std::vector<int32_t> sleeps;
  std::vector<bool> waits;
  std::map<int32_t, FakeJoystick> joysticks;
  std::vector<QzVideoMode> modes;
  bool hasCurrentMode = true;
  QzVideoMode currentMode{1024, 768, 8, 8, 8, 0};

  double Time() override { return now; }
  void SleepMillis(int32_t ms) override {
    sleeps.push_back(ms);
    now += ms / 1000.0;
  }
  void ProcessEvents(bool wait) override;
  bool WindowFocused(GLFWwindow*) override { return focused; }
  bool JoystickPresent(int32_t id) override { return joysticks.count(id) != 0; }
  const float* JoystickAxes(int32_t id, int32_t* count) override {
    auto it = joysticks.find(id);
    if (it == joysticks.end() || !it->second.readable) return nullptr;
    *count = static_cast<int32_t>(it->second.axes.size());
    static const float none = 0;
    return it->second.axes.empty() ? &none : it->second.axes.data();
  }
  const unsigned char* JoystickButtons(int32_t id, int32_t* count) override {
    auto it = joysticks.find(id);
    if (it == joysticks.end() || !it->second.readable) return nullptr;
    *count = static_cast<int32_t>(it->second.buttons.size());
    static const unsigned char none = 0;
    return it->second.buttons.empty() ? &none : it->second.buttons.data();
  }
  std::vector<QzVideoMode> VideoModes() override { return modes; }
  bool CurrentVideoMode(QzVideoMode* mode) override {
    if (hasCurrentMode) *mode = currentMode;
    return hasCurrentMode;
  }
};
