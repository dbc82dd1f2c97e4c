// A machine without a usable sound backend: the device says so once and
// every operation stays harmless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/audio/support/sound_fixtures.h"

namespace {

TEST(NoSoundDevice, PrintsOnceAndPlaysNothing) {
  TempFolder dir;
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gxtkAudio* device = TestDevice();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenAl error: alcOpenDevice failed\n");
  // One plain line for the player, whatever the library itself printed.
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("No sound device could be opened: playing without sound\n"), std::string::npos)
      << errors;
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

// The music operations are the channel operations on slot 32, reached
// through the virtual table, so a device that refines a channel operation
// refines music too. Records every call and passes it on.
class RecordingAudio : public gxtkAudio {
 public:
  std::vector<std::string> calls;

  void Note(const std::string& what, int32_t channel) {
    calls.push_back(what + " " + std::to_string(channel));
  }
  gxtkSample* OpenSample(const String& path) override {
    calls.push_back("open");
    return gxtkAudio::OpenSample(path);
  }
  int32_t StartSample(gxtkSample* sample, int32_t channel, int32_t flags) override {
    Note("start", channel);
    calls.back() += " flags " + std::to_string(flags);
    return gxtkAudio::StartSample(sample, channel, flags);
  }
  int32_t HaltChannel(int32_t c) override { return Note("halt", c), gxtkAudio::HaltChannel(c); }
  int32_t HoldChannel(int32_t c) override { return Note("hold", c), gxtkAudio::HoldChannel(c); }
  int32_t ContinueChannel(int32_t c) override {
    return Note("continue", c), gxtkAudio::ContinueChannel(c);
  }
  int32_t QueryChannel(int32_t c) override { return Note("query", c), gxtkAudio::QueryChannel(c); }
  int32_t AdjustChannelGain(int32_t c, float volume) override {
    return Note("gain", c), gxtkAudio::AdjustChannelGain(c, volume);
  }
};

TEST(NoSoundDevice, MusicGoesThroughTheChannelOperations) {
  TempFolder dir;
  TestDevice();  // the collector and the host
  testing::internal::CaptureStdout();
  RecordingAudio* device = GcNew<RecordingAudio>();
  testing::internal::GetCapturedStdout();
  String path = String::FromUtf8(dir.Write("tune.wav", ToneWav(440, 1000)));
  device->StartMusic(path, 3);
  EXPECT_EQ(device->calls, (std::vector<std::string>{"halt 32", "open", "start 32 flags 3"}));
  device->calls.clear();
  EXPECT_EQ(device->StartMusic(String::FromUtf8(dir.Path("missing.wav")), 0), -1);
  EXPECT_EQ(device->calls, (std::vector<std::string>{"halt 32", "open"}));
  device->calls.clear();
  device->HoldMusic();
  device->ContinueMusic();
  device->QueryMusic();
  device->AdjustMusicGain(0.5f);
  device->HaltMusic();
  EXPECT_EQ(device->calls, (std::vector<std::string>{"hold 32", "continue 32", "query 32",
                                                      "gain 32", "halt 32"}));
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
