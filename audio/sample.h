// gxtkSample: one sound decoded in full into an OpenAL buffer.
//
// A sample owns its buffer while alBuffer != 0. It never deletes the buffer
// itself: OpenAL refuses to delete a buffer still attached to a source, and a
// released sample may still be playing. Release() and the destructor hand the
// name to releasedBuffers instead; gxtkAudio::PurgeReleasedBuffers deletes the
// queued names once no source holds them.
//
// Until the device's output opens (a host may open it after the first frame),
// a sample keeps its decoded data instead; UploadWaitingSamples hands it to
// OpenAL then.
//
// Samples are made by gxtkAudio::OpenSample; the decoding of the file belongs
// to the host (QzGame::ReadSoundData).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gc.h"

// OpenAL buffer names of released samples not yet deleted. Main thread only.
extern std::vector<uint32_t> releasedBuffers;

class gxtkSample : public Object {
 public:
  uint32_t alBuffer;

  gxtkSample();
  explicit gxtkSample(uint32_t buffer);
  ~gxtkSample() override;

  // Queues a non-zero buffer for deletion and forgets it (and data still
  // waiting for the output). Returns 0; a second call does nothing.
  virtual int32_t Release();

  // Takes decoded data (malloc'd; the sample frees it): into a new buffer
  // when the output is open, otherwise kept until UploadWaitingSamples.
  void TakeData(void* data, int32_t bytes, int32_t alFormat, int32_t hertz, bool outputOpen);
  bool WaitsForOutput() const { return waiting.data != nullptr; }

 private:
  struct WaitingData {
    void* data = nullptr;
    int32_t bytes = 0, alFormat = 0, hertz = 0;
  };
  WaitingData waiting;

  void QueueBuffer();
  void Upload(const WaitingData& pcm);
  void DropWaitingData();
  friend void UploadWaitingSamples();
};

// Gives every sample still waiting its buffer, in the context now current.
void UploadWaitingSamples();

// The OpenAL buffer format for decoded data of `format` bytes per sample
// (1 or 2) and `channels` channels (1 or 2); 0 for anything else, which
// OpenAL then rejects so that the sample plays nothing.
int32_t SampleBufferFormat(int32_t format, int32_t channels);
