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

#include "framework/sound.h"
#include "host/glfw_game.h"
#include "tests/framework/support/gc_helpers.h"

namespace {

namespace fs = std::filesystem;

class HeadlessPlatform : public HostPlatform {
 public:
  std::vector<QzVideoMode> VideoModes() override { return {}; }
  bool CurrentVideoMode(QzVideoMode*) override { return false; }
};

void Put16(std::string& out, uint32_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char((v >> 8) & 0xff));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// A 16-bit mono 44100 Hz sine of the given length.
void WriteTone(const fs::path& path, int32_t frames) {
  std::string pcm;
  for (int32_t i = 0; i < frames; ++i)
    Put16(pcm, uint32_t(int32_t(12000 * std::sin(i * 0.0627))) & 0xffff);
  std::string file = "RIFF";
  Put32(file, uint32_t(36 + pcm.size()));
  file += "WAVEfmt ";
  Put32(file, 16), Put16(file, 1), Put16(file, 1), Put32(file, 44100), Put32(file, 88200);
  Put16(file, 2), Put16(file, 16);
  file += "data";
  Put32(file, uint32_t(pcm.size()));
  std::ofstream(path, std::ios::binary) << file << pcm;
}

GlobalRef<c_Sound> keptSound;

class SoundApi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    fwtest::StartCollector();
    static HeadlessPlatform platform;
    host = new QzGlfwGame(&platform);
    root = fs::temp_directory_path() / ("tw-sound-" + std::to_string(::getpid()));
    fs::create_directories(root / "data");
    host->appDir = String::FromUtf8(root.string());
    WriteTone(root / "data" / "beep.wav", 44100 * 2);
    WriteTone(root / "elsewhere.wav", 4410);
    InitSoundGlobals();
    InstallAudioDevice(GcNew<gxtkAudio>());
  }
  static void TearDownTestSuite() { fs::remove_all(root); }
  static ALint Offset(int32_t channel) {
    ALint offset = -1;
    alGetSourcei(audioDevice->channels[channel].source, AL_SAMPLE_OFFSET, &offset);
    return offset;
  }
  static QzGlfwGame* host;
  static fs::path root;
};
QzGlfwGame* SoundApi::host;
fs::path SoundApi::root;

TEST_F(SoundApi, LoadsBareNamesFromTheDataFolder) {
  ASSERT_NE(audioDevice.get(), nullptr);
  c_Sound* sound = LoadSoundFile("beep.wav");
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(sound->sample.get(), nullptr);
  ALint size = 0;
  alGetBufferi(sound->sample->alBuffer, AL_SIZE, &size);
  EXPECT_EQ(size, 44100 * 2 * 2);
  // An absolute path reaches the host unchanged, and so does a scheme path.
  EXPECT_NE(LoadSoundFile(String::FromUtf8((root / "elsewhere.wav").string())), nullptr);
  EXPECT_NE(LoadSoundFile("kelvaran://data/beep.wav"), nullptr);
}

TEST_F(SoundApi, MissingOrForeignFilesLoadAsNullSilently) {
  std::ofstream(root / "data" / "noise.mp3") << "ID3 not really";
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadSoundFile("absent.wav"), nullptr);
  EXPECT_EQ(LoadSoundFile("noise.mp3"), nullptr);
  EXPECT_EQ(LoadSoundFile("elsewhere.wav"), nullptr);  // not in the data folder
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SoundApi, PlayingNothingIsHarmless) {
  EXPECT_EQ(PlaySoundOn(nullptr, 1, 0), 0);
  EXPECT_EQ(PlaySoundOn(GcNew<c_Sound>(), 1, 0), 0);  // a sound without a sample
  EXPECT_EQ(audioDevice->QueryChannel(1), 0);
}

TEST_F(SoundApi, ReplayingOnAChannelRestartsIt) {
  c_Sound* sound = LoadSoundFile("beep.wav");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(PlaySoundOn(sound, 1, 0), 0);
  // The mixer runs in real time: wait until it has played a tenth of a second.
  ALint before = Offset(1);
  for (int i = 0; i < 2000 && before <= 44100 / 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    before = Offset(1);
  }
  ASSERT_GT(before, 44100 / 10);
  EXPECT_EQ(PlaySoundOn(sound, 1, 0), 0);
  EXPECT_LT(Offset(1), before);
  EXPECT_EQ(audioDevice->QueryChannel(1), 1);
  audioDevice->HaltChannel(1);
}

TEST_F(SoundApi, TwoSoundsPlayAtOnce) {
  c_Sound* a = LoadSoundFile("beep.wav");
  c_Sound* b = LoadSoundFile(String::FromUtf8((root / "elsewhere.wav").string()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  PlaySoundOn(a, 1, 0);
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
  gxtkSample* sample = keptSound->sample;
  fwtest::FullCycles();
  fwtest::FullCycles();
  EXPECT_TRUE(GcIsLiveObject(keptSound.get()));
  EXPECT_TRUE(GcIsLiveObject(sample));
  EXPECT_TRUE(GcIsLiveObject(audioDevice.get()));
  EXPECT_NE(sample->alBuffer, 0u);
  PlaySoundOn(keptSound, 3, 0);
  EXPECT_EQ(audioDevice->QueryChannel(3), 1);
  audioDevice->HaltChannel(3);
}

}  // namespace
