#include "framework/sound.h"

#include "framework/files.h"

GlobalRef<gxtkAudio> audioDevice;

namespace {
bool soundsHeld = false;
bool soundOn = true;
}  // namespace

c_Sound::c_Sound() : sample(nullptr) {}

void c_Sound::TraceRefs() {
  Object::TraceRefs();
  sample.Trace();
}

void InitSoundGlobals() {
  audioDevice = nullptr;
  soundsHeld = false;
  soundOn = true;
}

void InstallAudioDevice(gxtkAudio* device) { audioDevice = device; }

c_Sound* LoadSoundFile(const String& path) {
  if (!audioDevice) return nullptr;  // no device yet: nothing can be loaded
  gxtkSample* sample = audioDevice->OpenSample(ResolveDataPath(path));
  if (!sample) return nullptr;
  c_Sound* sound = GcNew<c_Sound>();
  sound->sample = sample;
  return sound;
}

// The device's -1 (no free source) is dropped on purpose: a sound that
// cannot play is silent, never an error for the game.
int32_t PlaySoundOn(c_Sound* sound, int32_t channel, int32_t flags) {
  if (!sound || !sound->sample || !audioDevice || !soundOn) return 0;
  audioDevice->StartSample(sound->sample, channel, flags);
  return 0;
}

void HoldSounds(bool held) {
  if (held == soundsHeld) return;
  soundsHeld = held;
  if (!audioDevice) return;
  if (held)
    audioDevice->SuspendAll();
  else
    audioDevice->ResumeAll();
}

bool SoundsHeld() { return soundsHeld; }

void SwitchSoundOn(bool on) {
  soundOn = on;
  if (on || !audioDevice) return;
  for (int32_t channel = 0; channel < gxtkAudio::ChannelCount; ++channel)
    audioDevice->HaltChannel(channel);
  audioDevice->HaltMusic();
}

bool SoundSwitchedOn() { return soundOn; }
