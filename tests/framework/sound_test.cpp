// The sound API over the real audio device (OpenAL Soft's null backend) and
// the real desktop host, whose data folder is pointed at a temporary folder.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/app.h"
#include "framework/sound.h"
#include "host/glfw_game.h"
#include "tests/support/heap_fixture.h"
#include "tests/support/host/fake_platform.h"
#include "tests/support/riff.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A global root for KeptSoundKeepsItsSample, so that the sound stays reachable through full
// collections.
GlobalRef<c_Sound> keptSound;

// The host, the folder and the audio device are made once and shared by the whole suite. A test
// that leaves a channel sounding would disturb the ones after it, so the tests halt the channels
// they leave playing.
class SoundApi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    twtest::StartCollector();
    host = twtest::HeadlessHost();
    folder = new twtest::TempFolder("tw-sound");
    root = folder->Root();
    // Bare names are looked up in the "data" folder below appDir, which is why beep.wav is written
    // there.
    host->appDir = String::FromUtf8(root.string());
    // A 440 Hz sine at about a third of full scale.
    folder->Write("data/beep.wav", twtest::ToneWav(440, 44100 * 2, 44100, 0.366));
    // Lies beside the data folder, not in it: reachable by absolute path only. At 4410 samples it
    // lasts a tenth of a second, against two seconds for beep.wav.
    folder->Write("elsewhere.wav", twtest::ToneWav(440, 4410, 44100, 0.366));
    InitSoundGlobals();
    InstallAudioDevice(GcNew<gxtkAudio>());
  }
  static void TearDownTestSuite() { delete folder; }
  // The playing position in samples. If the query fails the result stays -1, which no real
  // position can be.
  static ALint Offset(int32_t channel) {
    ALint offset = -1;
    alGetSourcei(audioDevice->channels[channel].source, AL_SAMPLE_OFFSET, &offset);
    return offset;
  }
  static QzGlfwGame* host;
  static twtest::TempFolder* folder;
  static fs::path root;
};
QzGlfwGame* SoundApi::host;
twtest::TempFolder* SoundApi::folder;
fs::path SoundApi::root;

TEST_F(SoundApi, LoadsBareNamesFromTheDataFolder) {
  ASSERT_NE(audioDevice.get(), nullptr);
  c_Sound* sound = LoadSoundFile("beep.wav");
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(sound->sample.get(), nullptr);
  ALint size = 0;
  alGetBufferi(sound->sample->alBuffer, AL_SIZE, &size);
  // Two seconds of 44100 samples at two bytes each: 176400 bytes.
  EXPECT_EQ(size, 44100 * 2 * 2);
  // An absolute path reaches the host unchanged, and so does a scheme path.
  EXPECT_NE(LoadSoundFile(String::FromUtf8((root / "elsewhere.wav").string())), nullptr);
  EXPECT_NE(LoadSoundFile("kelvaran://data/beep.wav"), nullptr);
}

TEST_F(SoundApi, MissingOrForeignFilesLoadAsNullSilently) {
  // The stream is a temporary, destroyed at the end of this statement, so the file is written out
  // and closed before anything loads it.
  std::ofstream(root / "data" / "noise.mp3") << "ID3 not really";
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadSoundFile("absent.wav"), nullptr);
  EXPECT_EQ(LoadSoundFile("noise.mp3"), nullptr);
  EXPECT_EQ(LoadSoundFile("elsewhere.wav"), nullptr);  // not in the data folder
  // Unlike a failed image load, a failed sound load prints no line; null is the only sign.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SoundApi, PlayingNothingIsHarmless) {
  EXPECT_EQ(PlaySoundOn(nullptr, 1, 0), 0);
  EXPECT_EQ(PlaySoundOn(GcNew<c_Sound>(), 1, 0), 0);  // a sound without a sample
  // PlaySoundOn returns 0 for a real sound too, so the channel's state is what shows that nothing
  // started.
  EXPECT_EQ(audioDevice->QueryChannel(1), 0);
}

TEST_F(SoundApi, ReplayingOnAChannelRestartsIt) {
  c_Sound* sound = LoadSoundFile("beep.wav");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(PlaySoundOn(sound, 1, 0), 0);
  // The mixer runs in real time: wait until it has played a tenth of a second.
  ALint before = Offset(1);
  // Waits at most 2000 * 5 ms = 10 seconds, so a stalled mixer fails the assertion below instead
  // of hanging the test. The threshold of 4410 samples is far from the sound's end at 88200.
  for (int i = 0; i < 2000 && before <= 44100 / 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    before = Offset(1);
  }
  ASSERT_GT(before, 44100 / 10);
  EXPECT_EQ(PlaySoundOn(sound, 1, 0), 0);
  // A restarted sound begins again near 0, below the position reached before; had the second call
  // been ignored, the offset would have gone on growing.
  EXPECT_LT(Offset(1), before);
  EXPECT_EQ(audioDevice->QueryChannel(1), 1);
  audioDevice->HaltChannel(1);
}

// Asks OpenAL itself, to tell paused from playing. The initial 0 is not a source state, so a
// failed query matches neither.
ALint SourceState(int32_t channel) {
  ALint state = 0;
  alGetSourcei(audioDevice->channels[channel].source, AL_SOURCE_STATE, &state);
  return state;
}

TEST_F(SoundApi, HeldSoundsStayPausedThroughAFocusChange) {
  c_Sound* sound = LoadSoundFile("beep.wav");
  ASSERT_NE(sound, nullptr);
  // Flag 1 loops the sound, so it cannot run out while the test pauses and resumes it.
  PlaySoundOn(sound, 4, 1);
  c_GameDelegate* delegate = GcNew<c_GameDelegate>();
  delegate->audio = audioDevice.get();
  HoldSounds(true);
  EXPECT_EQ(SourceState(4), AL_PAUSED);
  // The hold and the lost focus are separate reasons to be silent. Regaining focus lifts only its
  // own, so the channel stays paused until the hold ends as well.
  delegate->HandleSuspend();
  delegate->HandleResume();
  EXPECT_EQ(SourceState(4), AL_PAUSED) << "focus back while held: still paused";
  HoldSounds(false);
  EXPECT_EQ(SourceState(4), AL_PLAYING);
  delegate->HandleSuspend();
  delegate->HandleResume();
  EXPECT_EQ(SourceState(4), AL_PLAYING) << "focus alone still pauses and resumes";
  audioDevice->HaltChannel(4);
}

TEST_F(SoundApi, SwitchedOffSilencesAllAndNothingStartedMeanwhileComesBack) {
  c_Sound* sound = LoadSoundFile("beep.wav");
  ASSERT_NE(sound, nullptr);
  PlaySoundOn(sound, 5, 1);
  // Makes sure the channel really plays first; otherwise the 0 expected after switching off would
  // prove nothing.
  ASSERT_EQ(audioDevice->QueryChannel(5), 1);
  SwitchSoundOn(false);
  EXPECT_EQ(audioDevice->QueryChannel(5), 0) << "what was playing stops";
  // A looping sound started while off is dropped, not deferred: if it were only muted or paused,
  // it would still be there once sound is back on.
  PlaySoundOn(sound, 6, 1);
  EXPECT_EQ(audioDevice->QueryChannel(6), 0) << "nothing starts while off";
  SwitchSoundOn(true);
  EXPECT_EQ(audioDevice->QueryChannel(5), 0);
  EXPECT_EQ(audioDevice->QueryChannel(6), 0) << "started while off: silent after too";
  PlaySoundOn(sound, 6, 1);
  EXPECT_EQ(audioDevice->QueryChannel(6), 1) << "sounds play again once on";
  audioDevice->HaltChannel(6);
}

TEST_F(SoundApi, TwoSoundsPlayAtOnce) {
  c_Sound* a = LoadSoundFile("beep.wav");
  c_Sound* b = LoadSoundFile(String::FromUtf8((root / "elsewhere.wav").string()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  PlaySoundOn(a, 1, 0);
  // This sound lasts only a tenth of a second, so looping also keeps it playing until its channel
  // is queried.
  PlaySoundOn(b, 2, 1);
  EXPECT_EQ(audioDevice->QueryChannel(1), 1);
  EXPECT_EQ(audioDevice->QueryChannel(2), 1);
  EXPECT_NE(audioDevice->channels[1].source, audioDevice->channels[2].source);
  // The flags reach the device: non-zero loops.
  ALint looping[2] = {-1, -1};
  alGetSourcei(audioDevice->channels[1].source, AL_LOOPING, &looping[0]);
  alGetSourcei(audioDevice->channels[2].source, AL_LOOPING, &looping[1]);
  EXPECT_EQ(looping[0], AL_FALSE);
  EXPECT_EQ(looping[1], AL_TRUE);
  audioDevice->HaltChannel(1);
  audioDevice->HaltChannel(2);
}

// A sound the game keeps keeps its sample, playing or not; the device stays
// alive through its global.
TEST_F(SoundApi, KeptSoundKeepsItsSample) {
  keptSound = LoadSoundFile("beep.wav");
  ASSERT_NE(keptSound.get(), nullptr);
  // Taken before the collections, so that the checks after them look at this very object.
  gxtkSample* sample = keptSound->sample;
  twtest::FullCycles();
  twtest::FullCycles();
  EXPECT_TRUE(GcIsLiveObject(keptSound.get()));
  EXPECT_TRUE(GcIsLiveObject(sample));
  EXPECT_TRUE(GcIsLiveObject(audioDevice.get()));
  // OpenAL uses the name 0 for no buffer, so a live sample must still hold another one.
  EXPECT_NE(sample->alBuffer, 0u);
  PlaySoundOn(keptSound, 3, 0);
  EXPECT_EQ(audioDevice->QueryChannel(3), 1);
  audioDevice->HaltChannel(3);
}

}  // namespace
