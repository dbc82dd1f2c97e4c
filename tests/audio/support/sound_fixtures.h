// Fixtures shared by the audio tests: the one audio device of the test
// process (over the shared headless host). RIFF/WAVE files and temporary
// folders come from the shared test support (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "audio/audio.h"
#include "host/glfw_game.h"
#include "tests/support/host/fake_platform.h"
#include "tests/support/riff.h"
#include "tests/support/temp_folder.h"

using twtest::PcmWav;
using twtest::TempFolder;
using twtest::ToneWav;

// The collector set up and the audio device of this process created once
// (after the test has chosen its OpenAL configuration), kept as a root.
gxtkAudio* TestDevice();

// Polls pred every 5 ms for up to timeoutMs; true once it holds.
template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs = 3000);

// Writes an OpenAL Soft configuration file and points ALSOFT_CONF at it;
// must run before the device opens.
void UseOpenAlConfig(const TempFolder& dir, const std::string& text);

void SleepMs(int ms);

template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (pred()) return true;
    SleepMs(5);
  }
  return pred();
}
