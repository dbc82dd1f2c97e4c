// The game's view of sound: c_Sound wraps one decoded sample, and two free
// functions load a sound from the data folder and play it on a channel of the
// registered audio device.
//
// Failures are silent by design: a missing or undecodable file loads as null,
// and playing null plays nothing, so a game without its sound files runs
// mute. A sound still playing keeps its sample alive through the device even
// when the game has dropped the c_Sound.
#pragma once

#include <cstdint>

#include "audio/audio.h"
#include "audio/sample.h"
#include "runtime/gc.h"
#include "runtime/string.h"

class c_Sound : public Object {
 public:
  Ref<gxtkSample> sample;  // null only for a sound made without one

  c_Sound();
  void TraceRefs() override;
};

// The device registered by InstallAudioDevice; a root of the collector.
extern GlobalRef<gxtkAudio> audioDevice;

// Gives the sound globals their initial values (audioDevice = null).
void InitSoundGlobals();
// Registers the device that LoadSoundFile and PlaySoundOn use.
void InstallAudioDevice(gxtkAudio* device);
// Loads path (bare names from the data folder); null when it cannot be read.
c_Sound* LoadSoundFile(const String& path);
// Plays sound on channel (0-31); non-zero flags loop. Null plays nothing,
// and so does any sound while sounds are switched off.
// Always returns 0: a start that found no free source is silent.
int32_t PlaySoundOn(c_Sound* sound, int32_t channel, int32_t flags);

// The game's pause: held, every playing channel pauses as it does when the
// window loses focus, and regaining focus does not start them again; let go,
// they go on where they stopped.
void HoldSounds(bool held);
bool SoundsHeld();
// The sound switch: off stops every channel at once and keeps later sounds
// from starting, so nothing started while off is heard after switching on.
void SwitchSoundOn(bool on);
bool SoundSwitchedOn();
