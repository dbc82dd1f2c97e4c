// Crash-safe file sets (flushed new files, a commit marker, a lock) and the
// per-user data folder, on native paths.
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

#include "runtime/convert.h"

namespace {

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

FileSetUpdate::FileSetUpdate(const std::string& folder, const std::vector<std::string>& names,
                             const std::string& setName)
    : folder_(folder), names_(names), marker_(folder + setName + MarkerSuffix) {
  if (folder_.empty()) {
    Fail(folder_, ENOENT);
    return;
  }
  bool nameRefused = setName.empty();
  for (const std::string& name : names_) nameRefused = nameRefused || name.empty();
  if (nameRefused) {  // an empty name, or one the host's path door refused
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
  if (Exists(marker_)) {
    FinishCommitted();
    return;
  }
  bool changed = false;
  for (const std::string& name : names_) {
    std::string target = folder_ + name;
    changed = ::unlink((target + NewSuffix).c_str()) == 0 || changed;
    for (const char* suffix : StaleSuffixes) changed = ::unlink((target + suffix).c_str()) == 0 || changed;
  }
  if (changed) SyncFolder(folder_);
}

bool FileSetUpdate::FinishCommitted() {
  for (const std::string& name : names_) {
    std::string target = folder_ + name, fresh = target + NewSuffix;
    if (!Exists(fresh)) continue;  // renamed before a crash
    if (std::rename(fresh.c_str(), target.c_str()) != 0) return false;
    Step("renamed " + name);
  }
  // The renames must be on disk before the marker that orders them goes.
  if (!SyncFolder(folder_)) return false;
  Step("synced renames");
  if (::unlink(marker_.c_str()) != 0) return false;
  Step("removed marker");
  SyncFolder(folder_);
  return true;
}

bool FileSetUpdate::Commit(const std::vector<std::string>& contents, const std::vector<bool>& kept) {
  failure_.clear();
  if (!Locked()) return Fail(folder_, EBADF);
  if (contents.size() != names_.size() || (!kept.empty() && kept.size() != names_.size()))
    return Fail(folder_, EINVAL);
  auto replaced = [&](size_t i) { return kept.empty() || !kept[i]; };
  // A folder (or anything but a file) where a file belongs would refuse its
  // rename after the commit: refuse the replacement before it.
  for (size_t i = 0; i < names_.size(); ++i) {
    struct stat info;
    std::string target = folder_ + names_[i];
    if (replaced(i) && ::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return Fail(target, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  size_t written = 0;
  int error = 0;
  for (; written < names_.size(); ++written) {
    if (!replaced(written)) continue;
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
  FinishCommitted();  // what it leaves undone, the next recovery finishes
  return true;
}

std::vector<std::string> FileSetReadPaths(const std::string& folder, const std::vector<std::string>& names,
                                          const std::string& setName) {
  bool committed = !folder.empty() && Exists(folder + setName + MarkerSuffix);
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    bool fresh = committed && Exists(folder + name + NewSuffix);
    paths.push_back(folder + name + (fresh ? NewSuffix : ""));
  }
  return paths;
}

bool FolderWritable(const std::string& folder) {
  struct stat info;
  return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool MakePrivateFolder(const std::string& path, std::string* why) {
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

String UserDataFolderFor(const char* xdgDataHome, const char* home, const String& folderName) {
  // Only absolute base folders count: a relative one would land wherever
  // the game happened to be started.
  bool fromXdg = xdgDataHome && xdgDataHome[0] == '/';
  if (!fromXdg && !(home && home[0] == '/')) return String();
  std::string base = fromXdg ? xdgDataHome : home;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!fromXdg) base += "/.local/share";
  return DecodePathBytes(base) + "/" + folderName + "/";
}

bool FileExists(const std::string& path) { return !path.empty() && Exists(path); }

std::string FileReadProblem(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::string();
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return std::string();
}
