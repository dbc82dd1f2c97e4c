#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace twtest {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix, const std::string& base)
    : ownerPid_(::getpid()) {
  fs::path folder = base.empty() ? fs::temp_directory_path() : fs::path(base);
  std::string pattern = (folder / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(&pattern[0])) {
    std::perror("mkdtemp");
    std::abort();
  }
  root_ = pattern;
}

TempFolder::~TempFolder() {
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

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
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
