// The host's file operations beyond opening and reading: reading the rest of
// an open file with a limit, crash-safe sets of files replaced together, and
// the folders the game may keep its files in.
//
// Paths go through currentHost->MapPath like every other file access, so
// "kelvaran://data/..." names the data folder beside the executable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/string.h"

// Appends the rest of an open file to out; false (with out holding what was
// read so far) when the file holds more than limit bytes or a read fails.
bool ReadRestOfFile(std::FILE* file, std::vector<uint8_t>& out, size_t limit);

// ---- [SECTION] Crash-safe file sets
//
// A file set is a few files in one folder that change together and that
// several running programs may update at once. A crash or power cut at any
// instant leaves the old set or the new one, never a mix. For a set named S
// with files A and B in folder F:
//   F/S.lock    an empty file locked (flock) by every update and every
//               recovery, so that one program changes the set at a time;
//               it stays.
//   F/A.new     the new contents of A, complete and flushed to disk before
//               the commit.
//   F/S.commit  an empty file whose appearance is the one atomic step that
//               commits a replacement: from then on the .new files are the
//               set.
// A replacement writes and flushes every .new file, flushes the folder,
// creates S.commit and flushes the folder (committed), renames each .new
// file over its file, flushes the folder, removes S.commit and flushes the
// folder. Recovery, under the lock before every update: with S.commit
// there, the .new files still present are renamed into place and the marker
// removed (the replacement is finished); without it, the .new files are
// removed (an uncommitted replacement is thrown away). No file of a
// replacement outlives the next update or start-up but the lock.

struct MappedFileSet {
  String folder;              // through the path scheme, ending in "/"
  std::vector<String> names;  // the set's files in that folder
  String setName;             // names the lock and the commit marker
};

// One update of a set, holding its lock from construction to destruction.
class FileSetUpdate {
 public:
  // Takes the set's lock (creating the lock file; waits while another
  // program holds it), then finishes or throws away a replacement that was
  // cut short. Locked() is false when the folder cannot be written.
  explicit FileSetUpdate(const MappedFileSet& set);
  ~FileSetUpdate();
  FileSetUpdate(const FileSetUpdate&) = delete;
  FileSetUpdate& operator=(const FileSetUpdate&) = delete;

  bool Locked() const { return lockFd_ >= 0; }
  // Why the lock or the last Commit failed: the folder and the system's
  // reason; empty when nothing failed.
  const std::string& Failure() const { return failure_; }
  // Replaces the set's files with contents (one per name, in order), all or
  // none. False, with every file as it was and no .new file left, when a
  // file cannot be written in full (a full disk), a target is not a regular
  // file, or the commit marker cannot be made. Once committed it returns
  // true: a rename that fails after the commit is finished by the next
  // recovery, and readers already see the new set.
  bool Commit(const std::vector<std::string>& contents);

 private:
  bool Fail(const std::string& what, int error);
  void Recover();

  std::string folder_;  // native, ending in "/"
  std::vector<std::string> names_;
  std::string marker_;
  int lockFd_ = -1;
  std::string failure_;
};

// The paths (through the path scheme) to read the set's current files from,
// in the order of its names, without changing anything: a file's .new file
// where a committed replacement was cut short, else the file itself. For
// folders that cannot be written; a writable folder is read under a
// FileSetUpdate, whose recovery leaves every file at its own name.
std::vector<String> FileSetReadPaths(const MappedFileSet& set);

// A test seam: called with the name of each step of a replacement right
// after it is done ("wrote A.new", "synced A.new", "synced folder",
// "committed", "renamed A", "synced renames", "removed marker"); null in
// the program. A test ends the process there to stand for a crash.
extern void (*fileSetStepHook)(const char* step);

// Whether this process may create and replace files in the folder (through
// the path scheme): it exists, is a folder, and grants write access.
bool MappedFolderWritable(const String& folder);

// Makes the folder (a native absolute path) and every missing folder on its
// way with mode 0700. False with the system's reason when it cannot.
bool MakePrivateFolder(const String& folder, std::string* why);

// The per-user data folder for the game's files, "<base>/tumblewick/": base
// is xdgDataHome when set to an absolute path, else "<home>/.local/share"; the
// empty string when neither gives one (no home folder).
String UserDataFolderFor(const char* xdgDataHome, const char* home);

// Writes the UTF-8 of text and a line feed on standard error, flushed.
void PrintErrorLine(const String& text);

// Whether a file (through the path scheme) exists, whatever it is.
bool MappedFileExists(const String& path);
