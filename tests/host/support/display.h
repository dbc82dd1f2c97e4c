// Helpers for tests on a real GLFW window under Xvfb: GLFW started once per
// process with the host's error callback, polling until an expected event
// arrives, and running xdotool.
#pragma once

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "host/entry.h"
#include "host/glfw_shared.h"

inline void StartGlfwOnce() {
  static bool started = [] {
    glfwSetErrorCallback(OnGlfwError);
    return glfwInit() == GLFW_TRUE;
  }();
  ASSERT_TRUE(started) << "no display: run under scripts/with-xvfb.sh";
}

// Polls GLFW's events until done() holds, for up to twenty seconds: the X
// server shares the machine with everything else, and an event that comes
// late is not a fault.
inline bool PollUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    glfwPollEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline int Xdotool(const std::string& arguments) {
  std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str());
}
