// The base host's files, for every host with a file system of byte paths:
// opening through the path scheme, whole files, the state file, the per-user
// folder and the crash-safe file sets (file_ops.h does the POSIX work on
// native paths; this maps the game's paths to them). Index:
// [SECTION] Opening, whole files, the state file
// [SECTION] Images and sounds, decoded by decode/
// [SECTION] Folders and file sets
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decode/image_decoder.h"
#include "decode/sound_decoder.h"
#include "host/file_ops.h"
#include "host/game_host.h"
#include "host/paths.h"
#include "runtime/convert.h"

// ---- [SECTION] Opening, whole files, the state file

std::FILE* QzGame::OpenMappedFile(const String& path, const String& mode) {
  std::string native = NativePath(path);
  if (native.empty()) return nullptr;
  return std::fopen(native.c_str(), mode.ToNarrow().c_str());
}

uint8_t* QzGame::ReadFileBytes(const String& path, int32_t* length) {
  std::FILE* file = OpenMappedFile(path, "rb");
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  bool whole = ReadRestOfFile(file, bytes, INT32_MAX);
  std::fclose(file);
  if (!whole) return nullptr;
  // One byte at least, so that an empty file still gives a buffer.
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
  if (!buffer) return nullptr;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  int32_t total = static_cast<int32_t>(bytes.size());
  *length = total;
  GcAddExternalBytes(total);
  return buffer;
}

String QzGame::ReadTextFile(const String& path) {
  std::FILE* file = OpenMappedFile(path, "rb");
  if (!file) return String();
  String text = DecodeFileText(file);
  std::fclose(file);
  return text;
}

int32_t QzGame::WriteStateFile(const String& state) {
  std::FILE* file = OpenMappedFile(StateFileName, "wb");
  if (!file) return -1;
  // Unit by unit: a surrogate unit takes its own three bytes.
  std::string bytes = state.ToUtf8();
  size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  int closed = std::fclose(file);
  // A failing close means buffered bytes never reached the file.
  if (written < bytes.size() || closed != 0) return -2;
  return 0;
}

String QzGame::ReadStateFile() { return ReadTextFile(StateFileName); }

// ---- [SECTION] Images and sounds, decoded by decode/

// Counted as memory held outside collected objects, as every decoded buffer is.
unsigned char* QzGame::ReadImagePixels(const String& path, int32_t* width, int32_t* height,
                                       int32_t* depth) {
  std::FILE* file = OpenMappedFile(path, "rb");
  if (!file) return nullptr;
  // An image file is read whole before decoding, so a file larger than the
  // largest decoded image is refused unread.
  std::vector<uint8_t> bytes;
  bool whole = ReadRestOfFile(file, bytes, MaxImageBytes);
  std::fclose(file);
  int32_t w = 0, h = 0, n = 0;
  unsigned char* pixels = whole ? DecodeImage(bytes.data(), bytes.size(), &w, &h, &n) : nullptr;
  if (!pixels) return nullptr;
  *width = w;
  *height = h;
  *depth = n;
  GcAddExternalBytes(w * h * n);
  return pixels;
}

void* QzGame::ReadSoundData(const String& path, int32_t* length, int32_t* channels,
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

// ---- [SECTION] Folders and file sets

namespace {

// A set's names as native bytes; an empty one where a name was refused.
std::vector<std::string> NativeNames(const std::vector<String>& names) {
  std::vector<std::string> native;
  for (const String& name : names) native.push_back(NativePathBytes(name));
  return native;
}

// Why a folder the path scheme cannot map cannot be used.
String UnmappedFolder(const String& folder) {
  return folder + String::FromUtf8(std::string(": ") + std::strerror(ENOENT));
}

std::vector<String> ReadTexts(QzGame* host, const QzFileSet& set, const std::vector<String>& paths,
                              bool* complete, std::vector<QzFileRead>* reads = nullptr) {
  std::vector<String> texts;
  bool all = true;
  if (reads) reads->assign(paths.size(), QzFileRead());
  for (const String& path : paths) {
    bool optional = texts.size() >= set.optionalFrom;
    bool there = host->FileExists(path);
    all = (optional || there) && all;
    if (reads) {
      QzFileRead& read = (*reads)[texts.size()];
      read.there = there;
      read.problem = host->FileReadProblem(path);
    }
    texts.push_back(host->ReadTextFile(path));
  }
  if (complete) *complete = all;
  return texts;
}

std::vector<String> PlainPaths(const QzFileSet& set) {
  std::vector<String> paths;
  for (const String& name : set.names) paths.push_back(set.folder + name);
  return paths;
}

}  // namespace

String QzGame::UserDataFolder() {
  // A game that named no folder keeps nothing among the player's folders.
  if (!identity.userFolderName || !identity.userFolderName[0]) return String();
  return UserDataFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                           String::FromUtf8(identity.userFolderName));
}

bool QzGame::FileExists(const String& path) { return ::FileExists(NativePath(path)); }

String QzGame::FileReadProblem(const String& path) {
  return DecodePathBytes(::FileReadProblem(NativePath(path)));
}

bool QzGame::FolderWritable(const String& folder) { return ::FolderWritable(NativePath(folder)); }

bool QzGame::MakePrivateFolder(const String& folder, String* why) {
  std::string reason;
  if (::MakePrivateFolder(NativePath(folder), &reason)) return true;
  *why = DecodePathBytes(reason);
  return false;
}

std::vector<String> QzGame::ReadFileSetFiles(const QzFileSet& set, bool* complete,
                                             std::vector<QzFileRead>* reads) {
  return ReadTexts(this, set, PlainPaths(set), complete, reads);
}

std::vector<String> QzGame::LoadFileSet(const QzFileSet& set, bool* complete,
                                        std::vector<QzFileRead>* reads) {
  std::string folder = NativePath(set.folder);
  std::vector<std::string> names = NativeNames(set.names);
  std::string setName = NativePathBytes(set.setName);
  if (::FolderWritable(folder)) {
    FileSetUpdate update(folder, names, setName);
    if (update.Locked()) return ReadFileSetFiles(set, complete, reads);
  }
  // Read where the set's current texts are, without changing anything.
  std::vector<String> paths;
  for (const std::string& path : FileSetReadPaths(folder, names, setName))
    paths.push_back(DecodePathBytes(path));
  return ReadTexts(this, set, paths, complete, reads);
}

bool QzGame::UpdateFileSet(const QzFileSet& set, const QzFileSetChange& change, String* why) {
  std::string folder = NativePath(set.folder);
  if (folder.empty()) {
    *why = UnmappedFolder(set.folder);
    return false;
  }
  FileSetUpdate update(folder, NativeNames(set.names), NativePathBytes(set.setName));
  if (!update.Locked()) {
    *why = DecodePathBytes(update.Failure());
    return false;
  }
  bool complete = false;
  std::vector<QzFileRead> reads;
  std::vector<String> texts = ReadTexts(this, set, PlainPaths(set), &complete, &reads);
  const std::vector<String> before = texts;
  if (!change(texts, complete)) return true;
  // Only what the change changed is written: an unchanged text may stand
  // for bytes its decoding altered, or for a file that could not be read.
  std::vector<bool> kept(texts.size());
  std::vector<std::string> contents(texts.size());
  bool optionalReplaced = false;
  for (size_t i = 0; i < texts.size(); ++i) {
    bool optional = i >= set.optionalFrom;
    kept[i] = texts[i] == before[i] && (optional || reads[i].there);
    optionalReplaced = optionalReplaced || (optional && !kept[i]);
    if (!kept[i]) AppendUtf8(texts[i].Units(), texts[i].UnitCount(), contents[i]);
  }
  if (update.Commit(contents, kept)) return true;
  *why = DecodePathBytes(update.Failure());
  if (!optionalReplaced) return false;
  // An optional file that cannot be replaced (a folder in its place, no
  // room for its bytes) must not cost the others: they are written alone.
  for (size_t i = set.optionalFrom; i < kept.size(); ++i) kept[i] = true;
  if (update.Commit(contents, kept)) return true;
  *why = DecodePathBytes(update.Failure());
  return false;
}
