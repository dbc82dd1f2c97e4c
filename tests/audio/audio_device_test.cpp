// The audio device over real OpenAL Soft with its null backend (which mixes
// in real time, so short samples really end).
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/audio/support/sound_fixtures.h"

namespace {

constexpr int32_t Rate = 44100;

GlobalRef<gxtkSample> shortTone;  // 60 ms
GlobalRef<gxtkSample> longTone;   // 3 s: outlasts every test that uses it

ALint SourceInt(uint32_t source, ALenum what) {
  ALint value = -1;
  alGetSourcei(source, what, &value);
  return value;
}

void FullCycle() {
  GcEnqueueGlobals();
  GcAddExternalBytes(GcCycleThreshold + 1);
  GcCollectStep();
}

class AudioDevice : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempFolder;
    testing::internal::CaptureStdout();
    device = TestDevice();
    openOutput = new std::string(testing::internal::GetCapturedStdout());
    shortTone = device->OpenSample(String::FromUtf8(dir->Write("short.wav", ToneWav(440, Rate * 6 / 100))));
    longTone = device->OpenSample(String::FromUtf8(dir->Write("long.wav", ToneWav(440, Rate * 3))));
  }
  static void TearDownTestSuite() { delete dir; }
  void TearDown() override {
    for (int32_t c = 0; c <= gxtkAudio::MusicSlot; ++c) device->HaltChannel(c);
  }
  uint32_t Source(int32_t channel) { return device->channels[channel].source; }
  bool WaitEnded(int32_t channel) {
    return WaitUntil([&] { return SourceInt(Source(channel), AL_SOURCE_STATE) == AL_STOPPED; });
  }

  static TempFolder* dir;
  static gxtkAudio* device;
  static std::string* openOutput;
};
TempFolder* AudioDevice::dir;
gxtkAudio* AudioDevice::device;
std::string* AudioDevice::openOutput;

TEST_F(AudioDevice, OpensQuietlyWithTheNullBackend) {
  EXPECT_EQ(*openOutput, "");
  EXPECT_NE(device->alDevice, nullptr);
  EXPECT_NE(device->alContext, nullptr);
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_NONE);
  // Music owns a source from the start; sound channels get theirs lazily.
  EXPECT_NE(Source(gxtkAudio::MusicSlot), 0u);
  EXPECT_EQ(Source(31), 0u);
  ASSERT_NE(shortTone.get(), nullptr);
  ASSERT_NE(longTone.get(), nullptr);
  EXPECT_NE(longTone->alBuffer, 0u);
  ALint size = 0;
  alGetBufferi(longTone->alBuffer, AL_SIZE, &size);
  EXPECT_EQ(size, Rate * 3 * 2);
}

// Each row acts, then checks the channel's state as QueryChannel reports it
// and the OpenAL source's own state.
TEST_F(AudioDevice, ChannelStateMachine) {
  struct Row {
    const char* what;
    std::function<void()> act;
    int32_t channel, state;
    ALint alState;
  };
  gxtkAudio* d = device;
  auto start = [d](gxtkSample* s, int32_t c, int32_t flags) {
    return [=] { ASSERT_EQ(d->StartSample(s, c, flags), 0); };
  };
  auto wait = [this](int32_t c) { return [=] { ASSERT_TRUE(WaitEnded(c)); }; };
  std::vector<Row> rows = {
      {"play", start(longTone, 0, 0), 0, 1, AL_PLAYING},
      {"hold", [d] { d->HoldChannel(0); }, 0, 2, AL_PAUSED},
      {"hold again", [d] { d->HoldChannel(0); }, 0, 2, AL_PAUSED},
      {"continue", [d] { d->ContinueChannel(0); }, 0, 1, AL_PLAYING},
      {"halt", [d] { d->HaltChannel(0); }, 0, 0, AL_STOPPED},
      {"continue when idle", [d] { d->ContinueChannel(0); }, 0, 0, AL_STOPPED},
      {"hold when idle", [d] { d->HoldChannel(0); }, 0, 0, AL_STOPPED},
      {"halt a paused channel", [d] { d->StartSample(longTone, 0, 0), d->HoldChannel(0), d->HaltChannel(0); }, 0, 0, AL_STOPPED},
      {"short on 3", start(shortTone, 3, 0), 3, 1, AL_PLAYING},
      {"replace on 3", start(longTone, 3, 0), 3, 1, AL_PLAYING},
      {"short on 4", start(shortTone, 4, 0), 4, 1, AL_PLAYING},
      {"finished reads idle", wait(4), 4, 0, AL_STOPPED},
      {"short on 5", start(shortTone, 5, 0), 5, 1, AL_PLAYING},
      {"hold after the end", [=] { wait(5)(); d->HoldChannel(5); }, 5, 0, AL_STOPPED},
      {"continue after that", [d] { d->ContinueChannel(5); }, 5, 0, AL_STOPPED},
      {"loop with flags 2", [=] { start(shortTone, 6, 2)(); SleepMs(200); }, 6, 1, AL_PLAYING},
      {"restart without loop", [=] { start(shortTone, 6, 0)(); wait(6)(); }, 6, 0, AL_STOPPED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.act();
    EXPECT_EQ(device->QueryChannel(row.channel), row.state);
    EXPECT_EQ(SourceInt(Source(row.channel), AL_SOURCE_STATE), row.alState);
  }
  EXPECT_EQ(SourceInt(Source(3), AL_BUFFER), static_cast<ALint>(longTone->alBuffer));
}

// The buffer format follows the decoded (bytes per sample, channels); data
// OpenAL has no format for still makes a sample, whose buffer stays empty.
TEST_F(AudioDevice, BufferFormatFollowsTheDecodedData) {
  struct Case {
    const char* name;
    uint32_t channels, bits, hertz, dataBytes;
    ALint alBits, alChannels, alSize;  // alSize 0: OpenAL refused the data
  } cases[] = {
      {"8-bit mono", 1, 8, 8000, 800, 8, 1, 800},
      {"8-bit stereo", 2, 8, 11025, 800, 8, 2, 800},
      {"16-bit mono", 1, 16, 22050, 800, 16, 1, 800},
      {"16-bit stereo one second", 2, 16, 44100, 176400, 16, 2, 176400},
      {"24-bit mono", 1, 24, 8000, 900, -1, -1, 0},
      {"16-bit three channels", 3, 16, 8000, 900, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir->Write("format.wav", PcmWav(c.channels, c.bits, c.hertz, c.dataBytes));
    gxtkSample* sample = device->OpenSample(String::FromUtf8(path));
    ASSERT_NE(sample, nullptr);
    ASSERT_NE(sample->alBuffer, 0u);
    ALint size = -1, bits = -1, channels = -1, frequency = -1;
    alGetBufferi(sample->alBuffer, AL_SIZE, &size);
    EXPECT_EQ(size, c.alSize);
    if (c.alSize == 0) continue;
    alGetBufferi(sample->alBuffer, AL_BITS, &bits);
    alGetBufferi(sample->alBuffer, AL_CHANNELS, &channels);
    alGetBufferi(sample->alBuffer, AL_FREQUENCY, &frequency);
    EXPECT_EQ(bits, c.alBits);
    EXPECT_EQ(channels, c.alChannels);
    EXPECT_EQ(frequency, static_cast<ALint>(c.hertz));
  }
}

TEST_F(AudioDevice, LoopingFollowsTheFlags) {
  for (int32_t flags : {0, 1, 2, -1}) {
    SCOPED_TRACE(flags);
    device->StartSample(shortTone, 7, flags);
    EXPECT_EQ(SourceInt(Source(7), AL_LOOPING), flags != 0 ? AL_TRUE : AL_FALSE);
    EXPECT_EQ(device->channels[7].flags, flags);
  }
}

TEST_F(AudioDevice, GainPanAndPitchReachTheSource) {
  device->AdjustChannelGain(8, 0.25f);  // claims a source for an unused channel
  ASSERT_NE(Source(8), 0u);
  device->AdjustChannelPitch(8, 1.5f);
  ALfloat gain = 0, pitch = 0;
  alGetSourcef(Source(8), AL_GAIN, &gain);
  alGetSourcef(Source(8), AL_PITCH, &pitch);
  EXPECT_FLOAT_EQ(gain, 0.25f);
  EXPECT_FLOAT_EQ(pitch, 1.5f);
  for (float pan : {0.0f, 1.0f, -1.0f, 0.5f}) {
    SCOPED_TRACE(pan);
    device->AdjustChannelPan(8, pan);
    ALfloat x = 9, y = 9, z = 9;
    alGetSource3f(Source(8), AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, std::sin(pan));
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(z, -std::cos(pan));
  }
  device->AdjustChannelGain(8, 1.0f);
  device->AdjustChannelPitch(8, 1.0f);
  device->AdjustChannelPan(8, 0.0f);
}

TEST_F(AudioDevice, MusicUsesItsOwnSlot) {
  uint32_t musicSource = Source(gxtkAudio::MusicSlot);
  EXPECT_EQ(device->StartMusic(String::FromUtf8(dir->Path("long.wav")), 1), 0);
  EXPECT_EQ(device->QueryMusic(), 1);
  EXPECT_EQ(Source(gxtkAudio::MusicSlot), musicSource);
  EXPECT_EQ(SourceInt(musicSource, AL_LOOPING), AL_TRUE);
  device->AdjustMusicGain(0.5f);
  ALfloat gain = 0;
  alGetSourcef(musicSource, AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.5f);
  device->HoldMusic();
  EXPECT_EQ(device->QueryMusic(), 2);
  device->ContinueMusic();
  EXPECT_EQ(device->QueryMusic(), 1);
  // A failed start still halts what was playing.
  EXPECT_EQ(device->StartMusic(String::FromUtf8(dir->Path("missing.wav")), 0), -1);
  EXPECT_EQ(device->QueryMusic(), 0);
  EXPECT_EQ(SourceInt(musicSource, AL_SOURCE_STATE), AL_STOPPED);
  device->AdjustMusicGain(1.0f);
}

// A focus change pauses and restarts only what the game left playing.
TEST_F(AudioDevice, SuspendAndResumeKeepTheGamesPause) {
  device->StartSample(longTone, 9, 0);
  device->StartSample(longTone, 10, 0);
  device->HoldChannel(10);
  device->SuspendAll();
  EXPECT_EQ(SourceInt(Source(9), AL_SOURCE_STATE), AL_PAUSED);
  EXPECT_EQ(device->QueryChannel(9), 1);
  EXPECT_EQ(device->QueryChannel(10), 2);
  device->ResumeAll();
  EXPECT_EQ(SourceInt(Source(9), AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_EQ(SourceInt(Source(10), AL_SOURCE_STATE), AL_PAUSED);
  EXPECT_EQ(device->QueryChannel(10), 2);
  device->ContinueChannel(10);
  EXPECT_EQ(SourceInt(Source(10), AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(AudioDevice, ReleaseQueuesTheBufferOnce) {
  gxtkSample* sample = device->OpenSample(String::FromUtf8(dir->Path("short.wav")));
  ASSERT_NE(sample, nullptr);
  uint32_t buffer = sample->alBuffer;
  releasedBuffers.clear();
  EXPECT_EQ(sample->Release(), 0);
  EXPECT_EQ(sample->Release(), 0);
  EXPECT_EQ(sample->alBuffer, 0u);
  EXPECT_EQ(releasedBuffers, std::vector<uint32_t>{buffer});
  // An error left over from an unrelated call must not be taken for a
  // refused delete: the name would be deleted yet kept, and OpenAL may hand
  // it out again to a live sample.
  alSourcePlay(0xdead);
  device->PurgeReleasedBuffers();  // attached nowhere: deleted at once
  EXPECT_TRUE(releasedBuffers.empty());
  EXPECT_FALSE(alIsBuffer(buffer));
}

// A released sample plays to its end; its buffer goes at the first purge
// after the source stopped.
TEST_F(AudioDevice, ReleasedWhilePlayingIsDeletedAfterItStops) {
  gxtkSample* sample = device->OpenSample(String::FromUtf8(dir->Path("short.wav")));
  ASSERT_NE(sample, nullptr);
  uint32_t buffer = sample->alBuffer;
  device->StartSample(sample, 11, 0);
  sample->Release();
  device->StartSample(longTone, 12, 0);  // purges: still attached, so kept
  EXPECT_TRUE(alIsBuffer(buffer));
  EXPECT_EQ(SourceInt(Source(11), AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_EQ(releasedBuffers, std::vector<uint32_t>{buffer});
  ASSERT_TRUE(WaitEnded(11));
  device->PurgeReleasedBuffers();
  EXPECT_FALSE(alIsBuffer(buffer));
  EXPECT_TRUE(releasedBuffers.empty());
  EXPECT_EQ(device->channels[11].state, 1);  // the purge leaves slot states alone
  EXPECT_EQ(device->QueryChannel(11), 0);
}

// The device's trace keeps a sample the game dropped alive while it plays;
// once it has ended the collector frees it and its buffer is queued.
TEST_F(AudioDevice, DroppedSampleKeepsPlaying) {
  gxtkSample* sample = device->OpenSample(String::FromUtf8(dir->Write("mid.wav", ToneWav(440, Rate / 4))));
  ASSERT_NE(sample, nullptr);
  uint32_t buffer = sample->alBuffer;
  device->StartSample(sample, 13, 0);
  FullCycle();
  FullCycle();
  EXPECT_TRUE(GcIsLiveObject(sample));
  device->HoldChannel(13);  // paused by the game: still kept
  FullCycle();
  FullCycle();
  EXPECT_TRUE(GcIsLiveObject(sample));
  device->ContinueChannel(13);
  ASSERT_TRUE(WaitEnded(13));
  FullCycle();
  FullCycle();
  EXPECT_FALSE(GcIsLiveObject(sample));
  // Dead objects are destroyed by later allocations.
  auto queued = [buffer] {
    return std::count(releasedBuffers.begin(), releasedBuffers.end(), buffer);
  };
  for (int i = 0; i < 100000 && queued() == 0; ++i) GcNew<gxtkSample>();
  EXPECT_EQ(queued(), 1);
  device->PurgeReleasedBuffers();
  EXPECT_FALSE(alIsBuffer(buffer));
  EXPECT_EQ(queued(), 0);
}

}  // namespace
