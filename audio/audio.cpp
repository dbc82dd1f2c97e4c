// The audio device over OpenAL.
//
// [SECTION] Set-up
// [SECTION] Sources
// [SECTION] Channels
// [SECTION] Music
// [SECTION] Samples
// [SECTION] Suspend, purge and trace
#include "audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "host/game_host.h"
#include "runtime/assert.h"
#include "runtime/errors.h"

// The page's OpenAL (emscripten's) defines these; its headers do not declare them.
#ifdef __EMSCRIPTEN__
extern "C" {
void emscripten_alcDevicePauseSOFT(ALCdevice* device);
void emscripten_alcDeviceResumeSOFT(ALCdevice* device);
}
#endif

namespace {

// Slots that exist: the 32 sound channels and the music slot. Anything else
// is a caller's mistake and is ignored rather than indexed.
bool ValidSlot(int32_t slot) { return slot >= 0 && slot <= gxtkAudio::MusicSlot; }

ALint SourceState(uint32_t source) {
  ALint state = AL_STOPPED;  // a source that cannot be asked counts as ended
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

// The default device first; the two named devices are older implementations'
// names for the same thing and cost nothing to try.
ALCdevice* OpenAnyDevice() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) device = alcOpenDevice("Generic Hardware");
  if (!device) device = alcOpenDevice("Generic Software");
  return device;
}

// The device and context of every device object made (the program makes
// one; a test process may make several). Plain handles, not the collected
// device objects, so that closing them at the end of the process never
// depends on what the collector has freed by then.
struct OpenHandles {
  ALCdevice* device;    // never null
  ALCcontext* context;  // null when the device gave none
  pid_t owner;  // the process that opened it
};
std::vector<OpenHandles>& OpenDevices() {
  static std::vector<OpenHandles> open;
  return open;
}

// A shutdown step: OpenAL Soft reports a device left open when the library
// unloads, and a recording backend only completes its file on close. A forked
// child leaves its parent's devices alone: their mixer threads live only in
// the parent, and closing one waits for its thread.
void CloseOpenDevices() {
  const pid_t self = getpid();
  bool contextReleased = false;
  for (const OpenHandles& handles : OpenDevices()) {
    if (handles.owner != self) continue;
    if (!contextReleased) {
      alcMakeContextCurrent(nullptr);
      contextReleased = true;
    }
    if (handles.context) alcDestroyContext(handles.context);
    alcCloseDevice(handles.device);
  }
  OpenDevices().clear();
}

// The page's output sleeps while the game holds its sounds (a paused game, a
// hidden or unfocused page): the browser's audio thread and the library's
// mixing timer would otherwise run on with nothing to play. The desktop's
// mixer runs on as it always has. The page's OpenAL has the device pause of
// ALC_SOFT_pause_device under these names; they are called directly, as
// alcGetProcAddress would link every function of the library (and a printf).
void SleepOutput(void* device, bool sleep) {
#ifdef __EMSCRIPTEN__
  if (!device) return;
  if (sleep) {
    emscripten_alcDevicePauseSOFT(static_cast<ALCdevice*>(device));
  } else {
    emscripten_alcDeviceResumeSOFT(static_cast<ALCdevice*>(device));
  }
#else
  (void)device, (void)sleep;
#endif
}

// Devices made whose output is not yet open (the host opens it once the first
// frame is on screen). Never destroyed: a device the collector frees at the
// very end still finds it.
std::vector<gxtkAudio*>& WaitingDevices() {
  static std::vector<gxtkAudio*>* waiting = new std::vector<gxtkAudio*>;
  return *waiting;
}

void OpenWaitingDevices() {
  std::vector<gxtkAudio*> devices;
  devices.swap(WaitingDevices());
  for (gxtkAudio* device : devices) device->OpenOutput();
}

}  // namespace

// ---- [SECTION] Set-up

// Opening the output can take a browser a good part of a second (it starts
// its audio service), so the host decides when; the desktop's opens it here.
// Until then every operation is callable and nothing plays.
gxtkAudio::gxtkAudio() : alDevice(nullptr), alContext(nullptr) {
  WaitingDevices().push_back(this);
  if (currentHost) {
    currentHost->RunAfterFirstFrame(OpenWaitingDevices);
  } else {
    OpenWaitingDevices();
  }
}

gxtkAudio::~gxtkAudio() {
  std::vector<gxtkAudio*>& waiting = WaitingDevices();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}

// Never fails: a machine without sound gets a device whose sources cannot be
// had, so every start returns -1 and every other call does nothing.
void gxtkAudio::OpenOutput() {
  if (outputOpen) return;
  outputOpen = true;
  ALCdevice* device = OpenAnyDevice();
  alDevice = device;
  bool sounding = false;
  if (!device) {
    PrintLine("OpenAl error: alcOpenDevice failed");
  } else if (ALCcontext* context = alcCreateContext(device, nullptr); !context) {
    PrintLine("OpenAl error: alcCreateContext failed");
  } else {
    alContext = context;
    sounding = alcMakeContextCurrent(context) != ALC_FALSE;
    if (!sounding) PrintLine("OpenAl error: alcMakeContextCurrent failed");
  }
  // The library's own lines name its internals; a player needs the outcome.
  if (!sounding) PrintErrorLine(String("No sound device could be opened: playing without sound"));
  if (device) OpenDevices().push_back({device, static_cast<ALCcontext*>(alContext), getpid()});
  AddShutdownStep(CloseOpenDevices);
  // Positions only pan: loudness never depends on distance.
  alDistanceModel(AL_NONE);
  // Music claims first, so no sound channel can take the last source from it.
  ClaimSource(MusicSlot);
  UploadWaitingSamples();
}

// ---- [SECTION] Sources

uint32_t gxtkAudio::ClaimSource(int32_t slot) {
  TW_ASSERT(ValidSlot(slot));
  VoiceSlot& claimer = channels[slot];
  if (claimer.source != 0) return claimer.source;
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() == AL_NO_ERROR && source != 0) return claimer.source = source;
  claimer.source = 0;
  // OpenAL will make no more: take the source of the first idle sound
  // channel. The music slot is never a donor.
  for (int32_t i = 0; i < ChannelCount; ++i) {
    if (i == slot || channels[i].source == 0 || QueryChannel(i) != 0) continue;
    claimer.source = channels[i].source;
    channels[i].source = 0;
    return claimer.source;
  }
  return 0;
}

bool gxtkAudio::SourceStopped(int32_t slot) {
  TW_ASSERT(ValidSlot(slot));
  return SourceState(channels[slot].source) == AL_STOPPED;
}

// ---- [SECTION] Channels

// Every channel operation takes any number: one that is not a slot is a
// caller's mistake and is ignored rather than indexed.
VoiceSlot* gxtkAudio::SlotAt(int32_t channel) {
  return ValidSlot(channel) ? &channels[channel] : nullptr;
}

uint32_t gxtkAudio::SourceAt(int32_t channel) {
  return ValidSlot(channel) ? ClaimSource(channel) : 0;
}

int32_t gxtkAudio::StartSample(gxtkSample* sample, int32_t channel, int32_t flags) {
  VoiceSlot* slot = SlotAt(channel);
  if (!slot || !sample) return -1;
  PurgeReleasedBuffers();
  uint32_t source = ClaimSource(channel);
  if (source == 0) return -1;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->alBuffer));
  alSourcei(source, AL_LOOPING, flags != 0 ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
  slot->sample = sample;
  slot->flags = flags;
  slot->state = VoicePlaying;
  return 0;
}

int32_t gxtkAudio::HaltChannel(int32_t channel) {
  VoiceSlot* slot = SlotAt(channel);
  if (slot && slot->state != VoiceIdle) {
    alSourceStop(slot->source);
    slot->state = VoiceIdle;
  }
  return 0;
}

int32_t gxtkAudio::HoldChannel(int32_t channel) {
  VoiceSlot* slot = SlotAt(channel);
  if (!slot || slot->state != VoicePlaying) return 0;
  if (SourceStopped(channel)) {
    slot->state = VoiceIdle;  // it ended by itself: nothing left to pause
  } else {
    alSourcePause(slot->source);
    slot->state = VoicePausedByGame;
  }
  return 0;
}

int32_t gxtkAudio::ContinueChannel(int32_t channel) {
  VoiceSlot* slot = SlotAt(channel);
  if (slot && slot->state == VoicePausedByGame) {
    alSourcePlay(slot->source);
    slot->state = VoicePlaying;
  }
  return 0;
}

int32_t gxtkAudio::QueryChannel(int32_t channel) {
  VoiceSlot* slot = SlotAt(channel);
  if (!slot) return 0;
  if (slot->state == VoicePlaying && SourceStopped(channel)) slot->state = VoiceIdle;
  return slot->state;
}

int32_t gxtkAudio::AdjustChannelGain(int32_t channel, float volume) {
  if (uint32_t source = SourceAt(channel)) alSourcef(source, AL_GAIN, volume);
  return 0;
}

// The pan is an angle on a circle around the listener: 0 is straight ahead at
// (0, 0, -1); with no distance model only the direction matters.
int32_t gxtkAudio::AdjustChannelPan(int32_t channel, float pan) {
  if (uint32_t source = SourceAt(channel))
    alSource3f(source, AL_POSITION, std::sin(pan), 0.0f, -std::cos(pan));
  return 0;
}

int32_t gxtkAudio::AdjustChannelPitch(int32_t channel, float rate) {
  if (uint32_t source = SourceAt(channel)) alSourcef(source, AL_PITCH, rate);
  return 0;
}

// ---- [SECTION] Music

// The path goes to OpenSample unchanged: callers resolve data paths first.
int32_t gxtkAudio::StartMusic(const String& path, int32_t flags) {
  HaltMusic();
  gxtkSample* sample = OpenSample(path);
  if (!sample) return -1;
  StartSample(sample, MusicSlot, flags);
  return 0;
}

int32_t gxtkAudio::HaltMusic() { return HaltChannel(MusicSlot); }
int32_t gxtkAudio::HoldMusic() { return HoldChannel(MusicSlot); }
int32_t gxtkAudio::ContinueMusic() { return ContinueChannel(MusicSlot); }
int32_t gxtkAudio::QueryMusic() { return QueryChannel(MusicSlot); }
int32_t gxtkAudio::AdjustMusicGain(float volume) { return AdjustChannelGain(MusicSlot, volume); }

// ---- [SECTION] Samples

gxtkSample* gxtkAudio::OpenSample(const String& path) {
  PurgeReleasedBuffers();
  gxtkSample* sample = GcNew<gxtkSample>();
  return FillSampleFromFile(sample, path) ? sample : nullptr;
}

// No OpenAL error is asked for: data OpenAL refuses (more than two channels,
// wider than 16 bits) still makes a sample, one whose buffer plays nothing.
bool gxtkAudio::FillSampleFromFile(gxtkSample* sample, const String& path) {
  int32_t length = 0, channelCount = 0, format = 0, hertz = 0;
  void* data =
      currentHost ? currentHost->ReadSoundData(path, &length, &channelCount, &format, &hertz)
                  : nullptr;
  if (!data) return false;
  sample->TakeData(data, length * channelCount * format, SampleBufferFormat(format, channelCount), hertz,
                   outputOpen);
  return true;
}

// ---- [SECTION] Suspend, purge and trace

// Pauses OpenAL sources only; slot states stay, so ResumeAll knows which
// sources to restart and a channel the game paused stays paused.
int32_t gxtkAudio::SuspendAll() {
  for (int32_t i = 0; i <= MusicSlot; ++i) {
    if (channels[i].state == VoicePlaying && SourceState(channels[i].source) == AL_PLAYING)
      alSourcePause(channels[i].source);
  }
  SleepOutput(alDevice, true);
  return 0;
}

int32_t gxtkAudio::ResumeAll() {
  SleepOutput(alDevice, false);
  for (int32_t i = 0; i <= MusicSlot; ++i) {
    if (channels[i].state == VoicePlaying && SourceState(channels[i].source) == AL_PAUSED)
      alSourcePlay(channels[i].source);
  }
  return 0;
}

// OpenAL refuses to delete a buffer still attached to a source, so finished
// sources let go of theirs first and refused names wait for a later purge.
void gxtkAudio::PurgeReleasedBuffers() {
  if (releasedBuffers.empty()) return;
  for (int32_t i = 0; i <= MusicSlot; ++i) {
    if (channels[i].state != VoiceIdle && SourceStopped(i)) alSourcei(channels[i].source, AL_BUFFER, 0);
  }
  std::vector<uint32_t> kept;
  for (uint32_t name : releasedBuffers) {
    alGetError();  // an older error must not be taken for this delete's
    ALuint buffer = name;
    alDeleteBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) kept.push_back(name);
  }
  releasedBuffers.swap(kept);
}

// A playing or paused sound keeps its sample alive even when the game has
// dropped every reference; idle and finished slots keep nothing.
void gxtkAudio::TraceRefs() {
  Object::TraceRefs();
  for (int32_t i = 0; i <= MusicSlot; ++i) {
    if (channels[i].state != VoiceIdle && !SourceStopped(i)) channels[i].sample.Trace();
  }
}
