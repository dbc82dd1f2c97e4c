// The Ogg Vorbis reader over libvorbisfile, the reference decoder. The stream
// is read forward only (no seek callback), so decoding starts wherever the
// caller left the file and never moves back.
#include "host/ogg_reader.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Frames of room kept free ahead of each decoding call.
constexpr int32_t ChunkFrames = 4096;

// Decoded output larger than this is refused: Vorbis packets of a few bytes
// can stand for thousands of frames on up to 255 channels, so a small corrupt
// or hostile file must not be able to demand gigabytes. 256 MiB is about 25
// minutes of 44.1 kHz stereo.
constexpr int64_t MaxPcmBytes = 256LL * 1024 * 1024;

size_t ReadFromFile(void* to, size_t size, size_t count, void* file) {
  return std::fread(to, size, count, static_cast<std::FILE*>(file));
}

// Decodes the first logical stream into *pcm, which holds `room` samples and
// is doubled as needed. Returns the frame total, or -1 on a decoding error,
// when memory runs out or when the output would pass MaxPcmBytes. Streams
// chained after the first are not decoded: each may have its own channel
// count and rate, and the caller gets one of each.
int32_t DecodeAll(OggVorbis_File* vorbis, int32_t channels, short** pcm, int32_t room) {
  int32_t pos = 0;
  for (;;) {
    int link = 0;
    long bytes = ov_read(vorbis, reinterpret_cast<char*>(*pcm + pos),
                         static_cast<int>(sizeof(short) * (room - pos)), 0, 2, 1, &link);
    if (bytes == OV_HOLE) continue;  // a gap in the pages: decoding goes on after it
    if (bytes < 0) return -1;
    if (bytes == 0 || link != 0) return pos / channels;
    pos += static_cast<int32_t>(bytes / sizeof(short));
    if (room < pos + channels * ChunkFrames) {
      if (sizeof(short) * 2 * static_cast<int64_t>(room) > MaxPcmBytes) return -1;
      short* grown = static_cast<short*>(std::realloc(*pcm, sizeof(short) * room * 2));
      if (!grown) return -1;
      *pcm = grown;
      room *= 2;
    }
  }
}

}  // namespace

void* ReadOggSound(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                   int32_t* hertz) {
  const ov_callbacks forwardOnly = {ReadFromFile, nullptr, nullptr, nullptr};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(file, &vorbis, nullptr, 0, forwardOnly) != 0) return nullptr;
  // Copied: a chained stream's next part would overwrite the decoder's info.
  const vorbis_info* info = ov_info(&vorbis, -1);
  const int32_t streamChannels = info ? info->channels : 0;
  const long rate = info ? info->rate : 0;
  short* pcm = nullptr;
  int32_t frames = -1;
  if (streamChannels > 0 && rate > 0 && rate <= INT32_MAX) {
    int32_t room = streamChannels * ChunkFrames;
    pcm = static_cast<short*>(std::malloc(sizeof(short) * room));
    if (pcm) frames = DecodeAll(&vorbis, streamChannels, &pcm, room);
  }
  ov_clear(&vorbis);
  if (frames < 0) {
    std::free(pcm);
    return nullptr;
  }
  *length = frames;
  *channels = streamChannels;
  *format = 2;
  *hertz = static_cast<int32_t>(rate);
  return pcm;
}
