// Crash-safe file sets and the folders a game may keep its files in, on a
// POSIX file system: flushed new files, a commit marker, a lock, and
// folders made for one user. Shared by every host with such a file system
// and apart from any window code: it knows no host object. Every path here
// is the file system's bytes (paths.h), already mapped; the host's file
// operations (QzGame, game_host.h) map the game's paths and call these.
#pragma once

#include <string>
#include <vector>

#include "runtime/string.h"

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

// One update of a set, holding its lock from construction to destruction.
class FileSetUpdate {
 public:
  // Takes the lock of the set `setName` of the files `names` in `folder`
  // (ending in "/"), creating the lock file and waiting while another
  // program holds it, then finishes or throws away a replacement that was
  // cut short. Locked() is false when the folder cannot be written or a
  // name is empty.
  FileSetUpdate(const std::string& folder, const std::vector<std::string>& names,
                const std::string& setName);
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
  // recovery, and readers already see the new set. A file whose `kept`
  // entry is true is left exactly as it is (no .new file, whatever is at its
  // name, even a folder or a file this process cannot read); its contents
  // entry is not used.
  bool Commit(const std::vector<std::string>& contents, const std::vector<bool>& kept = {});

 private:
  bool Fail(const std::string& what, int error);
  void Recover();
  // Renames the .new files of a committed replacement into place and
  // removes the marker: the end of every commit, and what recovery does for
  // one a crash cut short. False when a step fails; the marker then stays,
  // and the next recovery finishes.
  bool FinishCommitted();

  std::string folder_;  // ending in "/"
  std::vector<std::string> names_;
  std::string marker_;
  int lockFd_ = -1;
  std::string failure_;
};

// The paths to read the set's current files from, in the order of its
// names, without changing anything: a file's .new file where a committed
// replacement was cut short, else the file itself. For folders that cannot
// be written; a writable folder is read under a FileSetUpdate, whose
// recovery leaves every file at its own name.
std::vector<std::string> FileSetReadPaths(const std::string& folder, const std::vector<std::string>& names,
                                          const std::string& setName);

// A test seam: called with the name of each step of a replacement right
// after it is done ("wrote A.new", "synced A.new", "synced folder",
// "committed", "renamed A", "synced renames", "removed marker"); null in
// the program. A test ends the process there to stand for a crash.
extern void (*fileSetStepHook)(const char* step);

// Whether this process may create and replace files in the folder: it
// exists, is a folder, and grants write access.
bool FolderWritable(const std::string& folder);

// Makes the folder (an absolute path) and every missing folder on its way
// with mode 0700. False with the system's reason when it cannot.
bool MakePrivateFolder(const std::string& folder, std::string* why);

// Whether anything (a file, a folder, a link) is at the path.
bool FileExists(const std::string& path);
// Why what is at the path cannot be read as a file (a folder, no
// permission), in the system's words; empty for a readable file or nothing.
std::string FileReadProblem(const std::string& path);

// The per-user data folder for a game's files, "<base>/<folderName>/":
// base is xdgDataHome when set to an absolute path, else
// "<home>/.local/share"; the empty string when neither gives one (no home
// folder).
String UserDataFolderFor(const char* xdgDataHome, const char* home, const String& folderName);
