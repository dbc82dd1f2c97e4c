// A host that opens the sound output only once its first frame is on screen
// (the page's: a browser can take most of a second to start its audio). The
// device made before then plays nothing yet, keeps what it loads, and once
// the output opens plays it as if it had been open all along.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#include "tests/audio/support/sound_fixtures.h"

namespace {

constexpr int32_t Rate = 44100;

// A desktop host over the fake platform that keeps the steps instead.
class FirstFrameHost : public QzKelvaranGame {
 public:
  using QzKelvaranGame::QzKelvaranGame;
  void RunAfterFirstFrame(void (*step)()) override { steps.push_back(step); }
  std::vector<void (*)()> steps;
};

TEST(OutputAfterFirstFrame, LoadsAndWaitsThenPlaysWhatWasLoaded) {
  TempFolder dir;
  GcInit();
  // Never destroyed, as the program's host is not.
  FirstFrameHost& host = *new FirstFrameHost(&(new twtest::FakePlatform)->NoMonitor());
  testing::internal::CaptureStdout();
  GlobalRef<gxtkAudio> device;
  device = GcNew<gxtkAudio>();
  ASSERT_EQ(host.steps.size(), 1u);
  EXPECT_FALSE(device->outputOpen);
  EXPECT_EQ(device->alDevice, nullptr);
  EXPECT_EQ(alcGetCurrentContext(), nullptr);

  // Loaded before the output opens: kept, and nothing plays yet.
  GlobalRef<gxtkSample> kept, dropped, later;
  kept = device->OpenSample(String::FromUtf8(dir.Write("kept.wav", ToneWav(440, Rate / 2))));
  dropped = device->OpenSample(String::FromUtf8(dir.Write("dropped.wav", ToneWav(220, Rate / 2))));
  ASSERT_NE(kept.get(), nullptr);
  ASSERT_NE(dropped.get(), nullptr);
  EXPECT_EQ(kept->alBuffer, 0u);
  EXPECT_TRUE(kept->WaitsForOutput());
  EXPECT_EQ(device->OpenSample(String::FromUtf8(dir.Path("missing.wav"))), nullptr);
  EXPECT_EQ(device->StartSample(kept, 0, 0), -1);
  EXPECT_EQ(device->QueryChannel(0), 0);
  EXPECT_EQ(device->SuspendAll(), 0);
  EXPECT_EQ(device->ResumeAll(), 0);
  dropped->Release();
  EXPECT_FALSE(dropped->WaitsForOutput());

  host.steps[0]();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(device->outputOpen);
  ASSERT_NE(device->alContext, nullptr);
  EXPECT_EQ(alcGetCurrentContext(), device->alContext);
  EXPECT_NE(device->channels[gxtkAudio::MusicSlot].source, 0u) << "music claims its source first";
  EXPECT_FALSE(kept->WaitsForOutput());
  ASSERT_NE(kept->alBuffer, 0u);
  ALint size = 0;
  alGetBufferi(kept->alBuffer, AL_SIZE, &size);
  EXPECT_EQ(size, Rate / 2 * 2);
  EXPECT_EQ(dropped->alBuffer, 0u) << "a sample released while it waited gets no buffer";

  // The sample loaded early plays; one loaded now has its buffer at once.
  EXPECT_EQ(device->StartSample(kept, 0, 0), 0);
  ALint state = 0;
  alGetSourcei(device->channels[0].source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  EXPECT_EQ(device->QueryChannel(0), VoicePlaying);
  later = device->OpenSample(String::FromUtf8(dir.Write("later.wav", ToneWav(330, 100))));
  ASSERT_NE(later.get(), nullptr);
  EXPECT_NE(later->alBuffer, 0u);
  device->HaltChannel(0);

  // Asked again, the step finds nothing left to open.
  host.steps[0]();
  EXPECT_EQ(alcGetCurrentContext(), device->alContext);
}

}  // namespace
