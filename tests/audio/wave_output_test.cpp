// What is heard: OpenAL Soft's wave-file backend records everything the
// device plays, and the recording shows the tone at its pitch.
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tests/audio/support/sound_fixtures.h"

namespace {

constexpr int32_t Rate = 44100;

struct Burst {
  size_t start = 0, end = 0;  // sample indices of the first and last loud sample
};

// Runs of loud samples separated by at least 0.1 s of silence.
std::vector<Burst> FindBursts(const std::vector<int16_t>& s) {
  std::vector<Burst> bursts;
  const size_t gap = Rate / 10;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) < 2000) continue;
    if (bursts.empty() || i - bursts.back().end > gap) bursts.push_back({i, i});
    bursts.back().end = i;
  }
  return bursts;
}

// Frequency from the rising zero crossings over the middle of a burst.
double Frequency(const std::vector<int16_t>& s, const Burst& b) {
  size_t from = b.start + (b.end - b.start) / 4, to = b.end - (b.end - b.start) / 4;
  size_t first = 0, last = 0, count = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (count++ == 0) first = i;
      last = i;
    }
  }
  return count < 2 ? 0 : (count - 1) * double(Rate) / double(last - first);
}

TEST(WaveOutput, PlayedToneIsRecordedAtItsPitch) {
  TempFolder dir;
  std::string recording = dir.Path("out.wav");
  UseOpenAlConfig(dir, "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
                       "frequency = 44100\n[wave]\nfile = " + recording + "\n");
  unsetenv("ALSOFT_DRIVERS");  // the environment would override the file
  gxtkAudio* device = TestDevice();
  ASSERT_NE(device->alContext, nullptr);
  gxtkSample* tone = device->OpenSample(String::FromUtf8(dir.Write("a.wav", ToneWav(440, Rate * 3 / 10, Rate, 0.8))));
  ASSERT_NE(tone, nullptr);

  SleepMs(150);
  ASSERT_EQ(device->StartSample(tone, 0, 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return device->QueryChannel(0) == 0; }));
  SleepMs(200);
  device->AdjustChannelPitch(1, 2.0f);  // an octave up
  ASSERT_EQ(device->StartSample(tone, 1, 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return device->QueryChannel(1) == 0; }));
  SleepMs(200);

  // Closing the device finishes the file.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(device->alContext));
  alcCloseDevice(static_cast<ALCdevice*>(device->alDevice));
  device->alContext = device->alDevice = nullptr;

  twtest::WavContents wav;
  ASSERT_TRUE(twtest::ReadWav(twtest::ReadFile(recording), &wav));
  const std::vector<int16_t>& samples = wav.samples;
  ASSERT_GT(samples.size(), size_t(Rate / 2));
  std::vector<Burst> bursts = FindBursts(samples);
  ASSERT_EQ(bursts.size(), 2u);
  double first = (bursts[0].end - bursts[0].start) / double(Rate);
  double second = (bursts[1].end - bursts[1].start) / double(Rate);
  EXPECT_NEAR(first, 0.3, 0.02);
  EXPECT_NEAR(second, 0.15, 0.02);  // twice the rate: half the time
  EXPECT_NEAR(Frequency(samples, bursts[0]), 440, 5);
  EXPECT_NEAR(Frequency(samples, bursts[1]), 880, 10);
}

}  // namespace
