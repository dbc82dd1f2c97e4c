#include "audio/sample.h"

#include <AL/al.h>

std::vector<uint32_t> releasedBuffers;

gxtkSample::gxtkSample() : alBuffer(0) {}

gxtkSample::gxtkSample(uint32_t buffer) : alBuffer(buffer) {}

// The collector may free a sample whose buffer a source still plays (the
// device's trace only keeps playing samples alive while they play): queue the
// name rather than delete it.
gxtkSample::~gxtkSample() { QueueBuffer(); }

int32_t gxtkSample::Release() {
  QueueBuffer();
  return 0;
}

void gxtkSample::QueueBuffer() {
  if (alBuffer == 0) return;
  releasedBuffers.push_back(alBuffer);
  alBuffer = 0;
}

int32_t SampleBufferFormat(int32_t format, int32_t channels) {
  if (format == 1 && channels == 1) return AL_FORMAT_MONO8;
  if (format == 1 && channels == 2) return AL_FORMAT_STEREO8;
  if (format == 2 && channels == 1) return AL_FORMAT_MONO16;
  if (format == 2 && channels == 2) return AL_FORMAT_STEREO16;
  return 0;
}
