// A machine without a usable sound backend: the device says so once and
// every operation stays harmless.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/audio/support/sound_fixtures.h"

namespace {

TEST(NoSoundDevice, PrintsOnceAndPlaysNothing) {
  TempDir dir;
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  testing::internal::CaptureStdout();
  gxtkAudio* device = TestDevice();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenAl error: alcOpenDevice failed\n");
  EXPECT_EQ(device->alDevice, nullptr);
  EXPECT_EQ(device->alContext, nullptr);
  EXPECT_EQ(device->channels[gxtkAudio::MusicSlot].source, 0u);

  // A readable file still makes a sample; it just has no buffer.
  String path = String::FromUtf8(dir.Write("tone.wav", ToneWav(440, 1000)));
  gxtkSample* sample = device->OpenSample(path);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->alBuffer, 0u);
  EXPECT_EQ(device->OpenSample(String::FromUtf8(dir.Path("missing.wav"))), nullptr);

  testing::internal::CaptureStdout();
  for (int32_t c : {0, 31}) {
    EXPECT_EQ(device->StartSample(sample, c, 0), -1);
    EXPECT_EQ(device->StartSample(sample, c, 1), -1);
    EXPECT_EQ(device->QueryChannel(c), 0);
    EXPECT_EQ(device->HoldChannel(c), 0);
    EXPECT_EQ(device->ContinueChannel(c), 0);
    EXPECT_EQ(device->HaltChannel(c), 0);
    EXPECT_EQ(device->AdjustChannelGain(c, 0.5f), 0);
    EXPECT_EQ(device->AdjustChannelPan(c, 1.0f), 0);
    EXPECT_EQ(device->AdjustChannelPitch(c, 2.0f), 0);
  }
  EXPECT_EQ(device->StartMusic(path, 1), 0);  // loaded, though nothing plays
  EXPECT_EQ(device->QueryMusic(), 0);
  EXPECT_EQ(device->HoldMusic(), 0);
  EXPECT_EQ(device->ContinueMusic(), 0);
  EXPECT_EQ(device->AdjustMusicGain(0.1f), 0);
  EXPECT_EQ(device->HaltMusic(), 0);
  EXPECT_EQ(device->SuspendAll(), 0);
  EXPECT_EQ(device->ResumeAll(), 0);
  sample->Release();
  device->PurgeReleasedBuffers();
  EXPECT_TRUE(releasedBuffers.empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Channel numbers outside 0-32 are a caller's mistake; they must not reach
// beyond the channel table.
TEST(NoSoundDevice, ChannelsOutsideTheTableAreIgnored) {
  gxtkAudio* device = TestDevice();
  gxtkSample* sample = GcNew<gxtkSample>();
  for (int32_t c : {-1, 33, 1 << 20}) {
    EXPECT_EQ(device->StartSample(sample, c, 0), -1);
    EXPECT_EQ(device->QueryChannel(c), 0);
    EXPECT_EQ(device->HoldChannel(c), 0);
    EXPECT_EQ(device->ContinueChannel(c), 0);
    EXPECT_EQ(device->HaltChannel(c), 0);
    EXPECT_EQ(device->AdjustChannelGain(c, 0.5f), 0);
    EXPECT_EQ(device->AdjustChannelPan(c, 0.5f), 0);
    EXPECT_EQ(device->AdjustChannelPitch(c, 0.5f), 0);
  }
}

}  // namespace
