// All-or-none replacement of files: backups by hard link or copy, atomic renames.
#include "host/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <string>

#include "host/game_host.h"
#include "runtime/convert.h"

namespace {

// The mapped path in the platform's encoding, or empty when unmappable.
std::string NativePath(const String& path) {
  String mapped = currentHost ? currentHost->MapPath(path) : path;
  return EncodePathBytes(mapped);
}

bool HasSize(const std::string& path, int32_t bytes) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == bytes;
}

struct Step {
  std::string temporary, target, backup;
  bool hadTarget = false;  // the old target is kept under the backup name
  bool moved = false;      // the temporary now sits at the target
};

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

bool CopyBytes(int from, int to) {
  char block[65536];
  for (;;) {
    ssize_t got = ::read(from, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAllBytes(to, block, got)) return false;
  }
}

// A copy of a regular file, with its permissions, at a name that must not
// exist yet; nothing is left at that name when the copy fails.
bool CopyFile(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info;
  int out = -1;
  if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode))
    out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  // fchmod as well: the creation mode passes through the umask.
  bool copied = out >= 0 && ::fchmod(out, info.st_mode & 07777) == 0 && CopyBytes(in, out);
  if (out >= 0 && ::close(out) != 0) copied = false;
  ::close(in);
  if (!copied && out >= 0) std::remove(to.c_str());
  return copied;
}

// Keeps the old target reachable under the backup name: a hard link costs
// nothing; where the file system has none, a copy. False when the target
// exists and neither can be made, since replacing it then could lose it.
bool KeepBackup(Step& step) {
  std::remove(step.backup.c_str());
  struct stat info;
  if (::lstat(step.target.c_str(), &info) != 0) return errno == ENOENT;
  step.hadTarget = ::link(step.target.c_str(), step.backup.c_str()) == 0 ||
                   CopyFile(step.target, step.backup);
  return step.hadTarget;
}

// The target never disappears: it is either the old file or the new one.
bool MoveOne(Step& step) {
  if (!KeepBackup(step)) return false;
  if (std::rename(step.temporary.c_str(), step.target.c_str()) != 0) return false;
  step.moved = true;
  return true;
}

void Undo(const Step& step) {
  if (!step.moved) return;
  if (step.hadTarget) {
    std::rename(step.backup.c_str(), step.target.c_str());
  } else {
    std::remove(step.target.c_str());
  }
}

}  // namespace

bool CommitMappedFiles(const std::vector<MappedFileMove>& moves) {
  std::vector<Step> steps;
  bool ready = true;
  for (const MappedFileMove& move : moves) {
    Step step;
    step.temporary = NativePath(move.temporary);
    step.target = NativePath(move.target);
    step.backup = step.target + ".bak";
    if (step.temporary.empty() || step.target.empty() ||
        !HasSize(step.temporary, move.expectedBytes))
      ready = false;
    steps.push_back(step);
  }
  size_t done = 0;
  while (ready && done < steps.size() && MoveOne(steps[done])) ++done;
  bool committed = ready && done == steps.size();
  for (Step& step : steps) {
    if (!committed) Undo(step);
    if (step.hadTarget) std::remove(step.backup.c_str());
    if (!step.temporary.empty()) std::remove(step.temporary.c_str());
  }
  return committed;
}

bool RemoveMappedFile(const String& path) {
  std::string native = NativePath(path);
  return !native.empty() && std::remove(native.c_str()) == 0;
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
