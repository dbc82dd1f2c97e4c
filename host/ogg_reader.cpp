// The Ogg Vorbis reader over stb_vorbis (compiled into Debian's libstb; only
// the declarations are taken from the header here).
#include "host/ogg_reader.h"

#include <cstdlib>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace {

// Frames of room kept free ahead of each decoding call.
constexpr int32_t ChunkFrames = 4096;

// Decodes the whole stream into *pcm, which holds `room` samples and is
// doubled as needed. Returns the frame total, or -1 when memory runs out.
int32_t DecodeAll(stb_vorbis* vorbis, int32_t channels, short** pcm, int32_t room) {
  int32_t pos = 0, frames = 0;
  for (;;) {
    int n = stb_vorbis_get_samples_short_interleaved(vorbis, channels, *pcm + pos, room - pos);
    if (n == 0) return frames;
    pos += n * channels;
    frames += n;
    if (room < pos + channels * ChunkFrames) {
      if (room > 0x7fffffff / 4) return -1;  // bytes would leave int range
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
  int error = 0;
  stb_vorbis* vorbis = stb_vorbis_open_file(file, 0, &error, nullptr);
  if (!vorbis) return nullptr;
  stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  int32_t room = info.channels * ChunkFrames;
  short* pcm = static_cast<short*>(std::malloc(sizeof(short) * room));
  int32_t frames = pcm ? DecodeAll(vorbis, info.channels, &pcm, room) : -1;
  stb_vorbis_close(vorbis);
  if (frames < 0) {
    std::free(pcm);
    return nullptr;
  }
  *length = frames;
  *channels = info.channels;
  *format = 2;
  *hertz = static_cast<int32_t>(info.sample_rate);
  return pcm;
}
