#include "audio/sample.h"

#include <AL/al.h>

#include <algorithm>
#include <cstdlib>

std::vector<uint32_t> releasedBuffers;

namespace {

// Samples whose data waits for the output to open, oldest first. Never
// destroyed: a sample the collector frees at the very end still finds it.
std::vector<gxtkSample*>& WaitingSamples() {
  static std::vector<gxtkSample*>* waiting = new std::vector<gxtkSample*>;
  return *waiting;
}

}  // namespace

gxtkSample::gxtkSample() : alBuffer(0) {}

gxtkSample::gxtkSample(uint32_t buffer) : alBuffer(buffer) {}

// The collector may free a sample whose buffer a source still plays (the
// device's trace only keeps playing samples alive while they play): queue the
// name rather than delete it.
gxtkSample::~gxtkSample() {
  QueueBuffer();
  DropWaitingData();
}

int32_t gxtkSample::Release() {
  QueueBuffer();
  DropWaitingData();
  return 0;
}

void gxtkSample::TakeData(void* data, int32_t bytes, int32_t alFormat, int32_t hertz, bool outputOpen) {
  DropWaitingData();
  const WaitingData pcm{data, bytes, alFormat, hertz};
  if (outputOpen) {
    Upload(pcm);
    std::free(data);
    return;
  }
  waiting = pcm;
  WaitingSamples().push_back(this);
}

void gxtkSample::Upload(const WaitingData& pcm) {
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, pcm.alFormat, pcm.data, pcm.bytes, pcm.hertz);
  alBuffer = buffer;
}

void gxtkSample::DropWaitingData() {
  if (!waiting.data) return;
  std::free(waiting.data);
  waiting = WaitingData();
  std::vector<gxtkSample*>& list = WaitingSamples();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void UploadWaitingSamples() {
  std::vector<gxtkSample*> samples;
  samples.swap(WaitingSamples());
  for (gxtkSample* sample : samples) {
    sample->Upload(sample->waiting);
    std::free(sample->waiting.data);
    sample->waiting = gxtkSample::WaitingData();
  }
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
