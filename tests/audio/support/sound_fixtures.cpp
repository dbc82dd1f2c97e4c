/*
 * Creates the process's one audio device on first use and holds it as a collector root. OpenAL
 * settings count only if UseOpenAlConfig runs before that first TestDevice call, as later calls
 * return the same device.
 */
#include "tests/audio/support/sound_fixtures.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

GlobalRef<gxtkAudio> testDevice;

}  // namespace

gxtkAudio* TestDevice() {
  if (!testDevice) {
    GcInit();
    twtest::HeadlessHost();  // currentHost: the device decodes through it
    testDevice = GcNew<gxtkAudio>();
  }
  return testDevice;
}

void UseOpenAlConfig(const TempFolder& dir, const std::string& text) {
  std::string path = dir.Write("alsoft.conf", std::vector<uint8_t>(text.begin(), text.end()));
  // The 1 replaces an ALSOFT_CONF already in the environment.
  setenv("ALSOFT_CONF", path.c_str(), 1);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
