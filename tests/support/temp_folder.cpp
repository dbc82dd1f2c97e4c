/*
 * Makes the temporary folders that tests work in, writes and reads files, and switches the working
 * directory for a while. One process-wide record lists the current test's folders by position. A
 * TempFolder remembers its position and its test's generation, and its destructor finds its entry
 * again by both. StartTestFolders must run before a test makes its first folder, as it empties the
 * list and sets which parent folders are taken over.
 */
#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace twtest {

namespace fs = std::filesystem;

namespace {
// The folders of the current test (generation counts the tests), and in a
// child run the parent's, to take over in the same order.
struct TestFolders {
  size_t generation = 1;
  std::vector<std::string> made;
  std::vector<std::string> parents;
};
// Made at first use and never destroyed: folders held by static objects are
// made and go in no order with this file's statics.
TestFolders& Folders() {
  static TestFolders* folders = new TestFolders;
  return *folders;
}
}  // namespace

std::vector<std::string> FoldersOfThisTest() { return Folders().made; }

void StartTestFolders(const std::vector<std::string>& parents) {
  Folders().generation++;
  Folders().made.clear();
  Folders().parents = parents;
}

TempFolder::TempFolder(const std::string& prefix, const std::string& base)
    : ownerPid_(::getpid()), generation_(Folders().generation), index_(Folders().made.size()) {
  // With parents {"/tmp/a", ""}, the first folder made is /tmp/a; the second, already removed by
  // the parent, and a third are made fresh.
  if (index_ < Folders().parents.size() && !Folders().parents[index_].empty()) {
    root_ = Folders().parents[index_];
    // No process has the id -1, so the destructor leaves the folder to the parent.
    ownerPid_ = -1;
  } else {
    fs::path folder = base.empty() ? fs::temp_directory_path() : fs::path(base);
    std::string pattern = (folder / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!::mkdtemp(&pattern[0])) {
      std::perror("mkdtemp");
      std::abort();
    }
    root_ = pattern;
  }
  Folders().made.push_back(root_);
}

TempFolder::~TempFolder() {
  // An object that outlives its test must not blank an entry of a later test's list.
  if (generation_ == Folders().generation && index_ < Folders().made.size()) {
    // Blanked rather than erased, so later folders keep their positions.
    Folders().made[index_].clear();
  }
  // A forked copy of the object has another process id and removes nothing.
  if (::getpid() != ownerPid_ || std::getenv("TW_KEEP_TEMP")) return;
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string TempFolder::Path(const std::string& name) const { return root_ + "/" + name; }

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::string path = Path(name);
  fs::create_directories(fs::path(path).parent_path());
  WriteFile(path, bytes);
  return path;
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  return Write(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempFolder::MakeFolder(const std::string& name) const {
  std::string path = Path(name);
  fs::create_directories(path);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

bool WaitForFile(const std::string& path, int timeoutMs) {
  // Counts only the sleeps: a timeout of 12 checks at 0, 5 and 10, then once more after the loop.
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (FileExists(path)) return true;
    ::usleep(5000);
  }
  return FileExists(path);
}

WorkingDirectory::WorkingDirectory(const std::string& folder) {
  previous_ = fs::current_path().string();
  fs::current_path(folder);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

}  // namespace twtest
