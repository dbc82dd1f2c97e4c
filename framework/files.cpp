// Text files and text file sets in the data folder and beside it, through the host.
#include "framework/files.h"

#include <string>

#include "framework/app.h"
#include "host/file_ops.h"
#include "runtime/convert.h"

namespace {

MappedFileSet Mapped(const TextFileSet& set) { return MappedFileSet{set.folder, set.names, set.setName}; }

std::vector<String> ReadTexts(const std::vector<String>& paths, bool* complete) {
  std::vector<String> texts;
  bool all = true;
  for (const String& path : paths) {
    all = MappedFileExists(path) && all;
    texts.push_back(gameHost ? gameHost->ReadTextFile(path) : String());
  }
  if (complete) *complete = all;
  return texts;
}

std::vector<String> PlainPaths(const TextFileSet& set) {
  std::vector<String> paths;
  for (const String& name : set.names) paths.push_back(set.folder + name);
  return paths;
}

}  // namespace

String ResolveDataPath(const String& path) {
  // A colon-slash whose slash is the path's first slash marks an absolute
  // path with a scheme or drive letter ("kelvaran://...", "c:/...").
  int32_t schemeAt = path.IndexOf(String(":/"));
  if (schemeAt >= 0 && path.IndexOf(String("/")) == schemeAt + 1) return path;
  if (path.HasPrefix(String("./")) || path.HasPrefix(String("/"))) return path;
  return String(DataFolder) + path;
}

String LoadDataText(const String& path) {
  if (!gameHost) return String();
  return gameHost->ReadTextFile(ResolveDataPath(path));
}

std::vector<String> LoadTextFileSet(const TextFileSet& set, bool* complete) {
  if (FolderWritable(set.folder)) {
    FileSetUpdate update(Mapped(set));
    if (update.Locked()) return ReadTexts(PlainPaths(set), complete);
  }
  return ReadTexts(FileSetReadPaths(Mapped(set)), complete);
}

bool UpdateTextFileSet(const TextFileSet& set, const TextFileSetChange& change, String* why) {
  FileSetUpdate update(Mapped(set));
  if (!update.Locked()) {
    *why = DecodePathBytes(update.Failure());
    return false;
  }
  bool complete = false;
  std::vector<String> texts = ReadTexts(PlainPaths(set), &complete);
  if (!change(texts, complete)) return true;
  std::vector<std::string> contents(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    AppendUtf8(texts[i].Units(), texts[i].UnitCount(), contents[i]);
  if (update.Commit(contents)) return true;
  *why = DecodePathBytes(update.Failure());
  return false;
}

bool FolderWritable(const String& folder) { return MappedFolderWritable(folder); }

String UserDataFolder() { return gameHost ? gameHost->UserDataFolder() : String(); }

bool MakePrivateDataFolder(const String& folder, String* why) {
  std::string reason;
  if (MakePrivateFolder(folder, &reason)) return true;
  *why = DecodePathBytes(reason);
  return false;
}

void ReportProblem(const String& line) { PrintErrorLine(line); }
