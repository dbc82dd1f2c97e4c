// The host's file operations on real files: whole reads with a limit; crash-
// safe file sets (a crash after every step of a replacement, two processes
// updating one set at once, a full disk); the per-user folder.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/file_ops.h"
#include "host/paths.h"
#include "tests/host/support/temp_dir.h"
#include "tests/support/child_process.h"

namespace {

const char* killAt = nullptr;  // the step at which the child "crashes"

void CrashAtStep(const char* step) {
  if (std::strcmp(step, killAt) == 0) _exit(0);
}

// The set of two files every case uses, as the host hands it over: native
// paths, the folder ending in "/".
struct NativeSet {
  std::string folder;
  std::vector<std::string> names{"names", "scores"};
  std::string setName{"table"};
};

// One update of such a set.
struct SetUpdate : FileSetUpdate {
  explicit SetUpdate(const NativeSet& set) : FileSetUpdate(set.folder, set.names, set.setName) {}
};

class FileSetTest : public TempDirTest {
 protected:
  NativeSet Set() const { return NativeSet{dir + "/"}; }
  void WritePair(const std::string& names, const std::string& scores) {
    WriteBytes(dir + "/names", names);
    WriteBytes(dir + "/scores", scores);
  }
  std::string Pair() const {
    return ReadBytes(dir + "/names") + "|" + ReadBytes(dir + "/scores");
  }
  // What a reader that may not write sees.
  std::string ReadOnlyPair() const {
    NativeSet set = Set();
    std::vector<std::string> paths = FileSetReadPaths(set.folder, set.names, set.setName);
    return ReadBytes(paths[0]) + "|" + ReadBytes(paths[1]);
  }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    DIR* folder = opendir(dir.c_str());
    while (dirent* entry = readdir(folder))
      if (entry->d_name[0] != '.') names.insert(entry->d_name);
    closedir(folder);
    return names;
  }
};

// Every step of a replacement, and whether a crash right after it must
// leave the new pair (the commit is the marker's creation).
struct KillPoint {
  const char* step;
  bool newPair;
};

TEST_F(FileSetTest, ACrashAfterAnyStepRestartsToTheOldOrTheNewPairAndLeavesNothing) {
  const KillPoint points[] = {
      {"wrote names.new", false},  {"synced names.new", false}, {"wrote scores.new", false},
      {"synced scores.new", false}, {"synced folder", false},   {"committed", true},
      {"renamed names", true},      {"renamed scores", true},   {"synced renames", true},
      {"removed marker", true},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.step);
    WritePair("old names", "old scores");
    killAt = point.step;
    twtest::ChildResult child = twtest::RunInChild([&] {
      fileSetStepHook = CrashAtStep;
      SetUpdate update(Set());
      update.Commit({"new names", "new scores"});
    });
    ASSERT_TRUE(child.exited);
    ASSERT_EQ(child.exitStatus, 0) << "the save never reached this step";
    std::string expected = point.newPair ? "new names|new scores" : "old names|old scores";
    // A reader that cannot write sees the same pair before any recovery.
    EXPECT_EQ(ReadOnlyPair(), expected);
    { SetUpdate restart(Set()); }  // what the next start-up does
    EXPECT_EQ(Pair(), expected);
    EXPECT_EQ(Entries(), (std::set<std::string>{"names", "scores", "table.lock"}));
  }
}

TEST_F(FileSetTest, AReplacementMakesMissingFilesAndLeavesOnlyTheLock) {
  SetUpdate update(Set());
  ASSERT_TRUE(update.Locked());
  EXPECT_TRUE(update.Commit({"", "00100"}));
  EXPECT_EQ(Pair(), "|00100");
  EXPECT_EQ(Entries(), (std::set<std::string>{"names", "scores", "table.lock"}));
}

TEST_F(FileSetTest, LeftoversOfAnEarlierSaveAreRemovedByTheNextStart) {
  WritePair("old", "00100");
  for (const char* leftover : {"names.tmp", "scores.bak", "names.new"}) WriteBytes(dir + "/" + leftover, "x");
  { SetUpdate restart(Set()); }
  EXPECT_EQ(Pair(), "old|00100");
  EXPECT_EQ(Entries(), (std::set<std::string>{"names", "scores", "table.lock"}));
}

TEST_F(FileSetTest, AFolderWhereAFileBelongsRefusesTheReplacementBeforeTheCommit) {
  WriteBytes(dir + "/scores", "old");
  ASSERT_EQ(mkdir((dir + "/names").c_str(), 0755), 0);
  SetUpdate update(Set());
  EXPECT_FALSE(update.Commit({"new", "new"}));
  EXPECT_NE(update.Failure().find("Is a directory"), std::string::npos) << update.Failure();
  EXPECT_EQ(ReadBytes(dir + "/scores"), "old");
  EXPECT_EQ(Entries(), (std::set<std::string>{"names", "scores", "table.lock"}));
}

TEST_F(FileSetTest, AKeptFileIsLeftAsItIsWhateverIsThere) {
  WriteBytes(dir + "/scores", "old");
  ASSERT_EQ(mkdir((dir + "/names").c_str(), 0755), 0);
  SetUpdate update(Set());
  EXPECT_TRUE(update.Commit({"unused", "new"}, {true, false})) << update.Failure();
  EXPECT_EQ(ReadBytes(dir + "/scores"), "new");
  struct stat info;
  EXPECT_TRUE(stat((dir + "/names").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
  EXPECT_EQ(Entries(), (std::set<std::string>{"names", "scores", "table.lock"}));
}

// Each of two processes adds its own mark to the set many times, at the
// same time: an update that started from a stale read, or a replacement
// that overwrote the other's, loses marks.
TEST_F(FileSetTest, TwoProcessesUpdatingAtOnceLoseNothing) {
  constexpr int Rounds = 60;
  WritePair("", "");
  // Both start saving once both are ready, so that neither runs alone.
  std::vector<twtest::ChildRun> children;
  for (char mark : {'a', 'b'}) {
    children.push_back(twtest::StartInChild([&, mark] {
      twtest::WriteFile(dir + "/ready-" + mark, "");
      if (!twtest::WaitForFile(dir + "/go")) _exit(2);
      for (int i = 0; i < Rounds; ++i) {
        SetUpdate update(Set());
        std::string names = ReadBytes(dir + "/names"), scores = ReadBytes(dir + "/scores");
        if (!update.Commit({names + mark, scores + mark})) _exit(1);
      }
      _exit(0);
    }));
  }
  EXPECT_TRUE(twtest::WaitForFile(dir + "/ready-a") && twtest::WaitForFile(dir + "/ready-b"));
  WriteBytes(dir + "/go", "");
  for (twtest::ChildRun& child : children) {
    twtest::ChildResult result = child.Wait();
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.exitStatus << " " << result.err;
  }
  std::string names = ReadBytes(dir + "/names");
  EXPECT_EQ(std::count(names.begin(), names.end(), 'a'), Rounds);
  EXPECT_EQ(std::count(names.begin(), names.end(), 'b'), Rounds);
  EXPECT_EQ(ReadBytes(dir + "/scores"), names);
}

// A small tmpfs of its own, filled up: the replacement fails, says why and
// keeps the old pair.
TEST_F(FileSetTest, AFullDiskKeepsTheOldPair) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  std::string disk = dir + "/disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  if (mount("tw-full", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "this machine does not let the tests mount a tmpfs: " << std::strerror(errno);
  NativeSet set{disk + "/"};
  {
    SetUpdate first(set);
    ASSERT_TRUE(first.Commit({"old names", "old scores"}));
  }
  // Fill every free block.
  int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  std::string block(4096, 'x');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  close(filler);
  {
    SetUpdate update(set);
    ASSERT_TRUE(update.Locked());
    EXPECT_FALSE(update.Commit({std::string(8192, 'n'), std::string(8192, 's')}));
    EXPECT_NE(update.Failure().find("No space left on device"), std::string::npos) << update.Failure();
  }
  EXPECT_EQ(ReadBytes(disk + "/names"), "old names");
  EXPECT_EQ(ReadBytes(disk + "/scores"), "old scores");
  struct stat info;
  for (const char* leftover : {"/names.new", "/scores.new", "/table.commit"})
    EXPECT_NE(lstat((disk + leftover).c_str(), &info), 0) << leftover;
  EXPECT_EQ(umount(disk.c_str()), 0);
}

TEST(UserDataFolder, ComesFromXdgDataHomeElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/x/data", "/home/p", "/x/data/tumblewick/"},
      {"/x/data/", "/home/p", "/x/data/tumblewick/"},
      {nullptr, "/home/p", "/home/p/.local/share/tumblewick/"},
      {"", "/home/p", "/home/p/.local/share/tumblewick/"},
      {"relative/data", "/home/p/", "/home/p/.local/share/tumblewick/"},
      {nullptr, "/", "/.local/share/tumblewick/"},
      {"/", nullptr, "/tumblewick/"},
      {nullptr, nullptr, ""},
      {"", "", ""},
      {nullptr, "home", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDataFolderFor(c.xdg, c.home, String("tumblewick")).ToUtf8(), c.folder)
        << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
}

TEST_F(FileSetTest, APrivateFolderIsMadeWithEveryFolderOnItsWay) {
  std::string why;
  ASSERT_TRUE(MakePrivateFolder(dir + "/a/b/tumblewick/", &why)) << why;
  struct stat info;
  for (const char* part : {"/a", "/a/b", "/a/b/tumblewick"}) {
    ASSERT_EQ(stat((dir + part).c_str(), &info), 0) << part;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << part;
  }
  EXPECT_TRUE(MakePrivateFolder(dir + "/a/b/tumblewick/", &why)) << why;
  WriteBytes(dir + "/file", "");
  EXPECT_FALSE(MakePrivateFolder(dir + "/file/tumblewick/", &why));
  EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
}

// ---- [SECTION] Whole reads

class ReadRestOfFileTest : public TempDirTest {};

TEST_F(ReadRestOfFileTest, WholeFilesWithinTheLimitAndNothingElse) {
  WriteBytes("five", "12345");
  struct Case {
    const char* name;
    size_t limit;
    bool whole;
  } cases[] = {{"limit above the size", 6, true}, {"limit at the size", 5, true}, {"limit below", 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* file = std::fopen("five", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadRestOfFile(file, bytes, c.limit), c.whole);
    std::fclose(file);
    if (c.whole) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "12345");
    }
  }
}

// A read that fails is no whole file, even when it delivered nothing: a
// folder opens for reading on Linux, and its first read fails.
TEST_F(ReadRestOfFileTest, AFailedReadIsNotAWholeFile) {
  ASSERT_EQ(mkdir("folder", 0755), 0);
  std::FILE* file = std::fopen("folder", "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadRestOfFile(file, bytes, 1024));
  std::fclose(file);
}

}  // namespace
