// All-or-none replacement of files: hard-linked backups, atomic renames.
#include "host/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/game_host.h"

namespace {

// The mapped path in the platform's encoding, or empty when unmappable.
std::string NativePath(const String& path) {
  String mapped = currentHost ? currentHost->MapPath(path) : path;
  return mapped.ToUtf8();
}

bool HasSize(const std::string& path, int32_t bytes) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == bytes;
}

struct Step {
  std::string temporary, target, backup;
  bool hadTarget = false;  // a backup link of the old target exists
  bool moved = false;      // the temporary now sits at the target
};

// Keeps the old target reachable under the backup name while the new file
// takes its place; the target itself never disappears.
bool MoveOne(Step& step) {
  std::remove(step.backup.c_str());
  step.hadTarget = ::link(step.target.c_str(), step.backup.c_str()) == 0;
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
    if (got < sizeof chunk) return true;
  }
}
