// The desktop host's sound files: opened through the path scheme, decoded
// by decode/, counted as memory held outside collected objects.
#include <climits>

#include "decode/sound_decoder.h"
#include "host/glfw_game.h"
#include "runtime/gc.h"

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
