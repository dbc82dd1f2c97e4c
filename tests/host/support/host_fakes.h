// Test doubles for the host: a recording delegate, and the shared fake
// platform (clock, sleeping, focus, joysticks, monitor modes). Every host test runs on a
// started collector (twtest::StartCollector, once per process).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/glfw_game.h"
#include "tests/support/host/fake_platform.h"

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

// The platform fake is the shared one (tests/support/host/fake_platform.h).
using twtest::FakeJoystick;
using twtest::FakePlatform;
