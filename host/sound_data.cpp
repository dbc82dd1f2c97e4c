#include "host/sound_data.h"

#include <climits>

#include "host/glfw_game.h"
#include "host/ogg_reader.h"
#include "host/wav_reader.h"
#include "runtime/gc.h"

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

void* QzGlfwGame::ReadSoundData(const String& path, int32_t* length, int32_t* channels,
                                int32_t* format, int32_t* hertz) {
  std::FILE* file = OpenMappedFile(path, "rb");
  if (!file) return nullptr;
  int32_t n = 0, c = 0, f = 0, h = 0;
  void* data = DecodeSoundFile(file, SoundFileKindOf(path), &n, &c, &f, &h);
  std::fclose(file);
  if (!data) return nullptr;
  *length = n, *channels = c, *format = f, *hertz = h;
  long long bytes = static_cast<long long>(n) * c * f;
  GcAddExternalBytes(static_cast<int32_t>(bytes < INT_MAX ? bytes : INT_MAX));
  return data;
}
