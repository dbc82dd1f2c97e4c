// gxtkSample: one sound decoded in full into an OpenAL buffer.
//
// A sample owns its buffer while alBuffer != 0. It never deletes the buffer
// itself: OpenAL refuses to delete a buffer still attached to a source, and a
// released sample may still be playing. Release() and the destructor hand the
// name to releasedBuffers instead; gxtkAudio::PurgeReleasedBuffers deletes the
// queued names once no source holds them.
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

  // Queues a non-zero buffer for deletion and forgets it. Returns 0; a
  // second call finds alBuffer 0 and does nothing.
  virtual int32_t Release();

 private:
  void QueueBuffer();
};

// The OpenAL buffer format for decoded data of `format` bytes per sample
// (1 or 2) and `channels` channels (1 or 2); 0 for anything else, which
// OpenAL then rejects so that the sample plays nothing.
int32_t SampleBufferFormat(int32_t format, int32_t channels);
