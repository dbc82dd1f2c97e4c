// Path bytes and whole reads of open files.
#include "host/paths.h"

#include "runtime/convert.h"

std::string NativePathBytes(const String& path) {
  for (int32_t i = 0; i < path.UnitCount(); ++i)
    if (path.UnitAt(i) == 0) return std::string();
  return EncodePathBytes(path);
}

bool ReadRestOfFile(std::FILE* file, std::vector<uint8_t>& out, size_t limit) {
  uint8_t chunk[4096];
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (out.size() + got > limit) return false;
    out.insert(out.end(), chunk, chunk + got);
    if (got < sizeof chunk) return !std::ferror(file);  // the end, or a failed read
  }
}
