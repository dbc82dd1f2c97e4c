// gxtkAudio: the program's sound output over OpenAL.
//
// 32 sound channels (0-31) and one music channel (slot 32), each playing one
// sample at a time. Slots get OpenAL sources lazily; when OpenAL will create
// no more, a slot takes the source of an idle sound channel (the music slot is
// never a donor, and claims its source at construction so it always has one).
//
// The slot state (VoiceState) is the device's own record. OpenAL's source
// state only tells when a non-looping sound has ended (playing with
// AL_STOPPED reads as idle). SuspendAll/ResumeAll pause
// and restart sources without touching slot states, so a channel the game
// paused stays paused across a focus change.
//
// Set-up failures print one "OpenAl error: ..." line and leave a device that
// plays nothing; every operation stays callable. Exactly one device is meant
// to exist per process; it is a collected object made by the framework.
#pragma once

#include <cstdint>

#include "audio/sample.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// A slot's state. The slot keeps it as a plain int32, the number
// QueryChannel reports to the framework.
enum VoiceState : int32_t { VoiceIdle = 0, VoicePlaying = 1, VoicePausedByGame = 2 };

// One channel of the device. All zero at construction.
struct VoiceSlot {
  uint32_t source = 0;  // OpenAL source name, 0 while the slot has none
  Ref<gxtkSample> sample;  // sample last started on the slot
  int32_t flags = 0;       // non-zero: looping
  int32_t state = VoiceIdle;
};

class gxtkAudio : public Object {
 public:
  static constexpr int32_t ChannelCount = 32;
  static constexpr int32_t MusicSlot = 32;

  // Both stay open while the process runs; the newest device's are closed at
  // its end (a shutdown step).
  void* alDevice;   // ALCdevice*, or null when no device opened
  void* alContext;  // ALCcontext*, or null
  VoiceSlot channels[ChannelCount + 1];

  bool outputOpen = false;  // OpenOutput has run (whatever it found)

  // Asks the host to open the output (RunAfterFirstFrame).
  gxtkAudio();
  ~gxtkAudio() override;
  // Opens OpenAL's default device and gives waiting samples their buffers;
  // runs once.
  void OpenOutput();

  virtual int32_t SuspendAll();
  virtual int32_t ResumeAll();
  virtual gxtkSample* OpenSample(const String& path);
  virtual bool FillSampleFromFile(gxtkSample* sample, const String& path);
  // 0, or -1 when no source could be had (nothing then plays).
  virtual int32_t StartSample(gxtkSample* sample, int32_t channel, int32_t flags);
  virtual int32_t HaltChannel(int32_t channel);
  virtual int32_t HoldChannel(int32_t channel);
  virtual int32_t ContinueChannel(int32_t channel);
  // The slot state (a VoiceState) after noticing a finished sound.
  virtual int32_t QueryChannel(int32_t channel);
  virtual int32_t AdjustChannelGain(int32_t channel, float volume);
  // pan is an angle in radians around the listener: 0 straight ahead.
  virtual int32_t AdjustChannelPan(int32_t channel, float pan);
  virtual int32_t AdjustChannelPitch(int32_t channel, float rate);
  // -1 if the file cannot be loaded, else 0.
  virtual int32_t StartMusic(const String& path, int32_t flags);
  virtual int32_t HaltMusic();
  virtual int32_t HoldMusic();
  virtual int32_t ContinueMusic();
  virtual int32_t QueryMusic();
  virtual int32_t AdjustMusicGain(float volume);

  // The slot's source, created or taken from an idle sound channel; 0 when
  // none can be had. slot must be 0 to MusicSlot (asserted).
  uint32_t ClaimSource(int32_t slot);
  // Deletes the queued buffers of released samples that no source holds.
  void PurgeReleasedBuffers();
  // Keeps the samples of playing and paused slots alive.
  void TraceRefs() override;

 private:
  // The slot of a channel number, or null when the number is not a slot.
  VoiceSlot* SlotAt(int32_t channel);
  // The claimed source of a channel number (ClaimSource), or 0 when the
  // number is not a slot or no source can be had.
  uint32_t SourceAt(int32_t channel);
  // slot must be 0 to MusicSlot (asserted), as for ClaimSource.
  bool SourceStopped(int32_t slot);
};
