// Crash-safe file sets (flushed new files, a commit marker, a lock), whole
// reads of open files, and the per-user data folder.
#include "host/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/game_host.h"
#include "runtime/convert.h"

namespace {

// The mapped path in the platform's encoding, or empty when unmappable.
std::string NativePath(const String& path) { return NativePathBytes(currentHost, path); }

bool WriteAllBytes(int fd, const char* bytes, ssize_t n) {
  while (n > 0) {
    ssize_t written = ::write(fd, bytes, static_cast<size_t>(n));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    n -= written;
  }
  return true;
}

}  // namespace

bool ReadRestOfFile(std::FILE* file, std::vector<uint8_t>& out, size_t limit) {
  uint8_t chunk[4096];
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (out.size() + got > limit) return false;
    out.insert(out.end(), chunk, chunk + got);
    if (got < sizeof chunk) return !std::ferror(file);  // the end, or a failed read
  }
}

// ---- [SECTION] Crash-safe file sets

void (*fileSetStepHook)(const char* step) = nullptr;

namespace {

const char* const NewSuffix = ".new";
// What the earlier all-or-none replacement could leave after a crash; an
// uncommitted leftover either way, removed with the .new files.
const char* const StaleSuffixes[] = {".tmp", ".bak"};

void Step(const std::string& step) {
  if (fileSetStepHook) fileSetStepHook(step.c_str());
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Flushes a folder's entries (creations, renames, removals) to disk.
bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// A new file holding exactly bytes, flushed to disk; on failure errno says
// why and nothing is left at path.
bool WriteSyncedFile(const std::string& path, const std::string& bytes, const std::string& name) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAllBytes(fd, bytes.data(), static_cast<ssize_t>(bytes.size()));
  if (ok) Step("wrote " + name + NewSuffix);
  ok = ok && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    errno = error;
    return false;
  }
  Step("synced " + name + NewSuffix);
  return true;
}

const char* const MarkerSuffix = ".commit";
const char* const LockSuffix = ".lock";

}  // namespace

FileSetUpdate::FileSetUpdate(const MappedFileSet& set) {
  folder_ = NativePath(set.folder);
  for (const String& name : set.names) names_.push_back(NativePathBytes(nullptr, name));
  std::string setName = NativePathBytes(nullptr, set.setName);
  marker_ = folder_ + setName + MarkerSuffix;
  if (folder_.empty()) {
    Fail(EncodePathBytes(set.folder), ENOENT);
    return;
  }
  bool nameRefused = setName.empty();
  for (const std::string& name : names_) nameRefused = nameRefused || name.empty();
  if (nameRefused) {  // an empty name, or one the path door refused
    Fail(folder_, EINVAL);
    return;
  }
  std::string lock = folder_ + setName + LockSuffix;
  lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) {
    Fail(folder_, errno);
    return;
  }
  while (::flock(lockFd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    Fail(folder_, errno);
    ::close(lockFd_);
    lockFd_ = -1;
    return;
  }
  Recover();
}

FileSetUpdate::~FileSetUpdate() {
  if (lockFd_ >= 0) ::close(lockFd_);  // closing releases the lock
}

bool FileSetUpdate::Fail(const std::string& what, int error) {
  failure_ = what + ": " + std::strerror(error);
  return false;
}

void FileSetUpdate::Recover() {
  bool committed = Exists(marker_);
  bool changed = false;
  for (const std::string& name : names_) {
    std::string target = folder_ + name, fresh = target + NewSuffix;
    if (committed && Exists(fresh)) {
      changed = std::rename(fresh.c_str(), target.c_str()) == 0 || changed;
    } else {
      changed = ::unlink(fresh.c_str()) == 0 || changed;
    }
    if (!committed)
      for (const char* suffix : StaleSuffixes) changed = ::unlink((target + suffix).c_str()) == 0 || changed;
  }
  // The renames must be on disk before the marker that orders them goes.
  if (changed) SyncFolder(folder_);
  if (committed && ::unlink(marker_.c_str()) == 0) SyncFolder(folder_);
}

bool FileSetUpdate::Commit(const std::vector<std::string>& contents) {
  failure_.clear();
  if (!Locked()) return Fail(folder_, EBADF);
  if (contents.size() != names_.size()) return Fail(folder_, EINVAL);
  // A folder (or anything but a file) where a file belongs would refuse its
  // rename after the commit: refuse the replacement before it.
  for (const std::string& name : names_) {
    struct stat info;
    std::string target = folder_ + name;
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return Fail(target, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  size_t written = 0;
  int error = 0;
  for (; written < names_.size(); ++written) {
    std::string fresh = folder_ + names_[written] + NewSuffix;
    if (!WriteSyncedFile(fresh, contents[written], names_[written])) {
      error = errno;
      break;
    }
  }
  bool ready = written == names_.size() && SyncFolder(folder_);
  if (ready) Step("synced folder");
  if (ready) {
    int fd = ::open(marker_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ready = fd >= 0 && ::close(fd) == 0 && SyncFolder(folder_);
  }
  if (!ready) {
    if (error == 0) error = errno;
    for (const std::string& name : names_) ::unlink((folder_ + name + NewSuffix).c_str());
    ::unlink(marker_.c_str());
    SyncFolder(folder_);
    return Fail(folder_, error);
  }
  Step("committed");
  for (const std::string& name : names_) {
    std::string target = folder_ + name;
    if (std::rename((target + NewSuffix).c_str(), target.c_str()) != 0) return true;
    Step("renamed " + name);
  }
  if (!SyncFolder(folder_)) return true;  // the marker stays: recovery finishes
  Step("synced renames");
  if (::unlink(marker_.c_str()) == 0) {
    Step("removed marker");
    SyncFolder(folder_);
  }
  return true;
}

std::vector<String> FileSetReadPaths(const MappedFileSet& set) {
  std::string folder = NativePath(set.folder);
  bool committed =
      !folder.empty() && Exists(folder + NativePathBytes(nullptr, set.setName) + MarkerSuffix);
  std::vector<String> paths;
  for (const String& name : set.names) {
    bool fresh = committed && Exists(folder + NativePathBytes(nullptr, name) + NewSuffix);
    paths.push_back(set.folder + name + (fresh ? String(NewSuffix) : String()));
  }
  return paths;
}

bool MappedFolderWritable(const String& folder) {
  std::string native = NativePath(folder);
  struct stat info;
  return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(native.c_str(), W_OK | X_OK) == 0;
}

bool MakePrivateFolder(const String& folder, std::string* why) {
  std::string path = NativePathBytes(nullptr, folder);
  // Each folder on the way, from the top down; existing ones are left as they are.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *why = path + ": " + std::strerror(errno ? errno : ENOTDIR);
    return false;
  }
  return true;
}

String UserDataFolderFor(const char* xdgDataHome, const char* home) {
  // Only absolute base folders count: a relative one would land wherever
  // the game happened to be started.
  bool fromXdg = xdgDataHome && xdgDataHome[0] == '/';
  if (!fromXdg && !(home && home[0] == '/')) return String();
  std::string base = fromXdg ? xdgDataHome : home;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!fromXdg) base += "/.local/share";
  return DecodePathBytes(base + "/tumblewick/");
}

String QzGame::UserDataFolder() {
  return UserDataFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

void PrintErrorLine(const String& text) {
  std::string bytes = text.ToUtf8() + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

bool MappedFileExists(const String& path) {
  std::string native = NativePath(path);
  return !native.empty() && Exists(native);
}
