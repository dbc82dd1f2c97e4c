// The desktop host's path scheme.
//
// "kelvaran://data/", "kelvaran://internal/" and "kelvaran://external/" map
// to folders beside the executable; other "kelvaran:" paths map to the empty
// string (which opens nothing); any other path is left as it is, relative to
// the working directory. Prefixes compare 16-bit units exactly.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/glfw_game.h"
#include "runtime/convert.h"

namespace {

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

// The rest of `path` after `prefix` when it starts with it; false otherwise.
bool AfterPrefix(const String& path, const char* prefix, String* rest) {
  const String head(prefix);
  if (!path.HasPrefix(head)) return false;
  *rest = path.SubRange(head.UnitCount());
  return true;
}

}  // namespace

const String& QzGlfwGame::AppDir() {
  if (appDir.IsEmpty()) appDir = ExecutableDirectory();
  return appDir;
}

String QzGlfwGame::MapPath(const String& path) {
  const String& dir = AppDir();
  if (!path.HasPrefix("kelvaran:")) return path;
  String rest;
  if (AfterPrefix(path, "kelvaran://data/", &rest)) return dir + "/data/" + rest;
  if (AfterPrefix(path, "kelvaran://internal/", &rest)) {
    if (internalDir.IsEmpty()) internalDir = dir + "/internal";
    return internalDir + "/" + rest;
  }
  if (AfterPrefix(path, "kelvaran://external/", &rest)) return dir + "/external/" + rest;
  return String();
}
