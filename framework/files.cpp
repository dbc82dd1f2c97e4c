// Text files and text file sets in the data folder and beside it, through the host.
#include "framework/files.h"

#include <string>

#include "framework/app.h"
#include "runtime/errors.h"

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

std::vector<String> LoadTextFileSet(const TextFileSet& set, bool* complete,
                                    std::vector<TextFileRead>* reads) {
  if (!gameHost) {
    if (complete) *complete = false;
    if (reads) reads->assign(set.names.size(), TextFileRead());
    return std::vector<String>(set.names.size());
  }
  return gameHost->LoadFileSet(set, complete, reads);
}

bool UpdateTextFileSet(const TextFileSet& set, const TextFileSetChange& change, String* why) {
  if (!gameHost) {
    *why = String("no host");
    return false;
  }
  return gameHost->UpdateFileSet(set, change, why);
}

bool FolderWritable(const String& folder) { return gameHost && gameHost->FolderWritable(folder); }

String UserDataFolder() { return gameHost ? gameHost->UserDataFolder() : String(); }

bool MakePrivateDataFolder(const String& folder, String* why) {
  if (!gameHost) {
    *why = String("no host");
    return false;
  }
  return gameHost->MakePrivateFolder(folder, why);
}

void ReportProblem(const String& line) { PrintErrorLine(line); }
