// The desktop host's path scheme and image decoding.
//
// "kelvaran://data/", "kelvaran://internal/" and "kelvaran://external/" map
// to folders beside the executable; other "kelvaran:" paths map to the empty
// string (which opens nothing); any other path is left as it is, relative to
// the working directory. Prefixes compare 16-bit units exactly.
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/file_ops.h"
#include "host/glfw_game.h"
#include "runtime/convert.h"
#include "host/image_check.h"

namespace {

// Images larger than this are refused before decoding: a lying header must
// not make the decoder allocate gigabytes. Matches the largest texture the
// renderer can use. An image file is read whole before decoding, so a file
// larger than the largest decoded image is refused too.
constexpr int32_t MaxImageSide = 16384;
constexpr int64_t MaxImageBytes = 256LL * 1024 * 1024;

// The running executable's path as the file system's bytes, or empty when the system will not say.
std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);  // possibly cut short: try a larger buffer
  }
}

// The executable's directory with forward slashes and no trailing slash;
// "." when the executable's path cannot be read.
String ExecutableDirectory() {
  String path = DecodePathBytes(ExecutablePath()).ReplaceEvery("\\", "/");
  int32_t cut = path.LastIndexOf("/");
  if (cut < 0) return String(".");
  return path.SubRange(0, cut);
}

bool ImageSizeAcceptable(int width, int height, int depth) {
  if (width <= 0 || height <= 0 || depth < 1 || depth > 4) return false;
  if (width > MaxImageSide || height > MaxImageSide) return false;
  return static_cast<int64_t>(width) * height * depth <= MaxImageBytes;
}

}  // namespace

const String& QzGlfwGame::AppDir() {
  if (appDir.IsEmpty()) appDir = ExecutableDirectory();
  return appDir;
}

String QzGlfwGame::MapPath(const String& path) {
  const String& dir = AppDir();
  if (!path.HasPrefix("kelvaran:")) return path;
  if (path.HasPrefix("kelvaran://data/")) return dir + "/data/" + path.SubRange(16);
  if (path.HasPrefix("kelvaran://internal/")) {
    if (internalDir.IsEmpty()) internalDir = dir + "/internal";
    return internalDir + "/" + path.SubRange(20);
  }
  if (path.HasPrefix("kelvaran://external/")) return dir + "/external/" + path.SubRange(20);
  return String();
}

unsigned char* QzGlfwGame::ReadImagePixels(const String& path, int32_t* width, int32_t* height,
                                           int32_t* depth) {
  std::FILE* file = OpenMappedFile(path, "rb");
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  bool whole = ReadRestOfFile(file, bytes, MaxImageBytes);
  std::fclose(file);
  // The decoder picks the format by content, whatever the name says.
  if (!whole || bytes.empty() || !JpegHuffmanTablesFit(bytes.data(), bytes.size())) return nullptr;
  int w = 0, h = 0, n = 0;
  const int size = static_cast<int>(bytes.size());
  unsigned char* pixels = nullptr;
  if (stbi_info_from_memory(bytes.data(), size, &w, &h, &n) && ImageSizeAcceptable(w, h, n))
    pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &n, 0);
  if (!pixels) return nullptr;
  *width = w;
  *height = h;
  *depth = n;
  GcAddExternalBytes(w * h * n);
  return pixels;
}
