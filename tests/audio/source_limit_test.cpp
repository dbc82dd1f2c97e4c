// Source stealing with OpenAL Soft limited to 4 sources. The music slot
// claims one at construction, so sound channels get 3 of their own.
#include <gtest/gtest.h>

#include <AL/al.h>

#include "tests/audio/support/sound_fixtures.h"

namespace {

GlobalRef<gxtkSample> shortTone;
GlobalRef<gxtkSample> longTone;

class SourceLimit : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempFolder;
    UseOpenAlConfig(*dir, "[general]\nsources = 4\n");
    device = TestDevice();
    shortTone = device->OpenSample(String::FromUtf8(dir->Write("s.wav", ToneWav(440, 2000))));
    longTone = device->OpenSample(String::FromUtf8(dir->Write("l.wav", ToneWav(440, 44100 * 3))));
  }
  static void TearDownTestSuite() { delete dir; }
  uint32_t Source(int32_t c) { return device->channels[c].source; }
  bool WaitEnded(int32_t c) {
    return WaitUntil([&] {
      ALint state = 0;
      alGetSourcei(Source(c), AL_SOURCE_STATE, &state);
      return state == AL_STOPPED;
    });
  }
  static TempFolder* dir;
  static gxtkAudio* device;
};
TempFolder* SourceLimit::dir;
gxtkAudio* SourceLimit::device;

TEST_F(SourceLimit, IdleChannelsLendTheirSources) {
  ASSERT_NE(shortTone.get(), nullptr);
  ASSERT_NE(Source(gxtkAudio::MusicSlot), 0u);
  // Channels 0-2 take the three fresh sources; 0 and 1 end quickly.
  ASSERT_EQ(device->StartSample(shortTone, 0, 0), 0);
  ASSERT_EQ(device->StartSample(shortTone, 1, 0), 0);
  ASSERT_EQ(device->StartSample(longTone, 2, 0), 0);
  uint32_t first = Source(0), second = Source(1);
  ASSERT_TRUE(WaitEnded(0));
  ASSERT_TRUE(WaitEnded(1));

  // A fifth channel takes the source of the lowest-numbered idle channel.
  ASSERT_EQ(device->StartSample(longTone, 5, 0), 0);
  EXPECT_EQ(Source(5), first);
  EXPECT_EQ(Source(0), 0u);
  EXPECT_EQ(device->QueryChannel(0), 0);
  ASSERT_EQ(device->StartSample(longTone, 6, 0), 0);
  EXPECT_EQ(Source(6), second);

  // All busy: nothing plays and the channel gets no source. The idle music
  // slot is never a donor.
  EXPECT_EQ(device->QueryMusic(), 0);
  EXPECT_EQ(device->StartSample(longTone, 7, 0), -1);
  EXPECT_EQ(Source(7), 0u);
  EXPECT_EQ(device->QueryChannel(7), 0);
  device->AdjustChannelGain(7, 0.5f);  // no source: no effect, no fault
  EXPECT_EQ(Source(7), 0u);

  // A paused channel is not idle either.
  device->HoldChannel(5);
  EXPECT_EQ(device->StartSample(longTone, 7, 0), -1);

  // A halted channel lends its source.
  device->HaltChannel(2);
  uint32_t third = Source(2);
  EXPECT_EQ(device->StartSample(shortTone, 7, 0), 0);
  EXPECT_EQ(Source(7), third);
  EXPECT_EQ(Source(2), 0u);

  // Music still plays on its own source.
  EXPECT_EQ(device->StartMusic(String::FromUtf8(dir->Path("l.wav")), 0), 0);
  EXPECT_EQ(device->QueryMusic(), 1);
}

}  // namespace
