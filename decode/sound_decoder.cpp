#include "decode/sound_decoder.h"

#include "decode/ogg_reader.h"
#include "decode/wav_reader.h"

namespace {

bool EndsWith(const String& text, const char* suffix) {
  String tail(suffix);
  int32_t from = text.UnitCount() - tail.UnitCount();
  return from >= 0 && text.SubRange(from) == tail;
}

}  // namespace

SoundFileKind SoundFileKindOf(const String& path) {
  String lowered = path.Lowered();
  if (EndsWith(lowered, ".wav")) return SoundFileKind::Wav;
  if (EndsWith(lowered, ".ogg")) return SoundFileKind::Ogg;
  return SoundFileKind::None;
}

void* DecodeSoundFile(std::FILE* file, SoundFileKind kind, int32_t* length, int32_t* channels,
                      int32_t* format, int32_t* hertz) {
  switch (kind) {
    case SoundFileKind::Wav: return ReadWavSound(file, length, channels, format, hertz);
    case SoundFileKind::Ogg: return ReadOggSound(file, length, channels, format, hertz);
    case SoundFileKind::None: break;
  }
  return nullptr;
}

