// Temporary folders for tests: one maker for every suite.
//
// A TempFolder is a fresh folder under the system's temporary folder (or a
// base folder given), made when the object is and removed with everything in
// it when the object goes (only by the process that made it; and never while
// the environment sets TW_KEEP_TEMP, for looking at what a failed test left).
// Paths are plain narrow strings; the few callers that need a runtime String
// convert at the call.
//
// In a child run of a test (child_process.h) the test's code runs again up to
// the call; there the n-th folder the test makes is the parent's n-th folder
// of the same test while the parent still has it, so the child's body works
// in the folders the parent looks at afterwards. Such a folder is the
// parent's to remove.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace twtest {

class TempFolder {
 public:
  // prefix names the folder ("tw-audio" gives /tmp/tw-audio-XXXXXX); an
  // empty base is the system's temporary folder.
  explicit TempFolder(const std::string& prefix = "tw-test", const std::string& base = "");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Root() const { return root_; }
  // Root() + "/" + name.
  std::string Path(const std::string& name) const;
  // Writes the file (making the folders on its way) and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // Makes a folder below the root (and those on its way); returns its path.
  std::string MakeFolder(const std::string& name) const;

 private:
  std::string root_;
  int ownerPid_;      // -1: a folder taken over from the parent
  size_t generation_;  // the test it was made in, and its place there
  size_t index_;
};

// The folders made so far in the current test, in order, with "" for those
// already removed; and the start of a test's list, in a child run taking
// over the parent's (child_process.cpp keeps both in step with the tests).
std::vector<std::string> FoldersOfThisTest();
void StartTestFolders(const std::vector<std::string>& parents);

// A whole file's bytes; empty when it cannot be read (FileExists tells a
// missing file from an empty one).
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Writes a whole file; aborts the test program when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// Waits until a file exists (a mark another process leaves); false after
// timeoutMs without it.
bool WaitForFile(const std::string& path, int timeoutMs = 30000);

// Makes a folder the working directory while the object lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& folder);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace twtest
