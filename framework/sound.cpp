#include "framework/sound.h"

#include "framework/files.h"

GlobalRef<gxtkAudio> audioDevice;

c_Sound::c_Sound() : sample(nullptr) {}

void c_Sound::TraceRefs() {
  Object::TraceRefs();
  sample.Trace();
}

void InitSoundGlobals() { audioDevice = nullptr; }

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
  if (!sound || !sound->sample || !audioDevice) return 0;
  audioDevice->StartSample(sound->sample, channel, flags);
  return 0;
}
