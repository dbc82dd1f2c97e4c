// Replacing a set of files all or none, on real files in a temporary folder,
// with hard links available and, as on FAT or exFAT, refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/file_ops.h"
#include "tests/host/support/temp_dir.h"

namespace {
bool linksRefused = false;  // link() fails as it does on a file system without hard links
int linkCalls = 0;
}  // namespace

// Takes the place of the C library's link() in this test program, so the
// replacement code meets a file system that has no hard links.
extern "C" int link(const char* from, const char* to) {
  ++linkCalls;
  if (linksRefused) {
    errno = EPERM;
    return -1;
  }
  return linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

namespace {

class ReplaceFilesTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    linkCalls = 0;
  }
  void TearDown() override {
    linksRefused = false;
    TempDirTest::TearDown();
  }

  // Writes the temporary for target and describes the move.
  MappedFileMove Prepare(const std::string& target, const std::string& bytes) {
    WriteBytes(target + ".tmp", bytes);
    return MappedFileMove{String::FromUtf8(target + ".tmp"), String::FromUtf8(target),
                          static_cast<int32_t>(bytes.size())};
  }
  static bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
  }
  void ExpectNoLeftovers() {
    for (const char* name : {"names.tmp", "scores.tmp", "names.bak", "scores.bak"})
      EXPECT_FALSE(Exists(name)) << name;
  }
};

struct ReplaceCase {
  const char* name;
  bool linksRefused;
  bool scoresTargetIsAFolder;  // the second rename fails
};

TEST_F(ReplaceFilesTest, AllOrNoneWithAndWithoutHardLinks) {
  const ReplaceCase cases[] = {
      {"links, both replaced", false, false},
      {"links, second rename fails", false, true},
      {"no links, both replaced", true, false},
      {"no links, second rename fails", true, true},
  };
  for (const ReplaceCase& c : cases) {
    ASSERT_EQ(std::system("rm -rf names scores names.* scores.*"), 0);
    WriteBytes("names", "old names");
    if (c.scoresTargetIsAFolder) {
      ASSERT_EQ(mkdir("scores", 0755), 0);
    } else {
      WriteBytes("scores", "old scores");
    }
    linksRefused = c.linksRefused;
    linkCalls = 0;
    bool committed = CommitMappedFiles({Prepare("names", "new names"), Prepare("scores", "new scores")});
    linksRefused = false;

    EXPECT_GT(linkCalls, 0) << c.name;
    EXPECT_EQ(committed, !c.scoresTargetIsAFolder) << c.name;
    EXPECT_EQ(ReadBytes("names"), committed ? "new names" : "old names") << c.name;
    if (!c.scoresTargetIsAFolder) {
      EXPECT_EQ(ReadBytes("scores"), "new scores") << c.name;
    }
    ExpectNoLeftovers();
  }
}

TEST_F(ReplaceFilesTest, ACopiedBackupKeepsThePermissionsOfTheFileItRestores) {
  WriteBytes("names", "old names");
  ASSERT_EQ(chmod("names", 0640), 0);
  ASSERT_EQ(mkdir("scores", 0755), 0);
  linksRefused = true;
  EXPECT_FALSE(CommitMappedFiles({Prepare("names", "new names"), Prepare("scores", "new")}));
  struct stat info;
  ASSERT_EQ(stat("names", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadBytes("names"), "old names");
}

TEST_F(ReplaceFilesTest, NewTargetsNeedNoBackupAndAreRemovedWhenTheSetFails) {
  ASSERT_EQ(mkdir("scores", 0755), 0);
  linksRefused = true;
  EXPECT_FALSE(CommitMappedFiles({Prepare("names", "new names"), Prepare("scores", "new")}));
  EXPECT_FALSE(Exists("names"));
  ExpectNoLeftovers();
  ASSERT_EQ(rmdir("scores"), 0);
  EXPECT_TRUE(CommitMappedFiles({Prepare("names", "new names"), Prepare("scores", "new")}));
  EXPECT_EQ(ReadBytes("names"), "new names");
  ExpectNoLeftovers();
}

}  // namespace

namespace {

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
