// The Debian package as a distribution would take it: lintian's verdict and
// the files it holds; then, as root, installed with apt-get, started by an
// ordinary user through the menu entry's command, a high score kept in that
// user's own folder, and removed leaving none of its files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <set>
#include <sstream>

#include "tests/install/support/installation.h"
#include "tests/install/support/package_suite.h"

namespace installtest {
namespace {

class DebianPackage : public PackageSuite<PackageKind::Debian> {
 protected:
  // The paths the package installs ("/usr/..."), folders without their
  // trailing slash.
  static std::set<std::string> Contents() {
    std::set<std::string> paths;
    std::string tarList =
        e2e::Capture({"sh", "-c", "dpkg-deb --fsys-tarfile \"$1\" | tar -t", "sh", Package().string()});
    std::istringstream lines(tarList);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("./", 0) == 0) line.erase(0, 1);
      while (line.size() > 1 && line.back() == '/') line.pop_back();
      if (line != "/" && line != ".") paths.insert(line);
    }
    return paths;
  }
  static std::string Field(const std::string& name) {
    std::string value = e2e::Capture({"dpkg-deb", "-f", Package().string(), name});
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  // The text of one file the package installs ("/usr/..."), a .gz one
  // uncompressed.
  static std::string Text(const std::string& path) {
    bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    return e2e::Capture({"sh", "-c", std::string("dpkg-deb --fsys-tarfile \"$1\" | tar -xO \".$2\"") +
                                         (gz ? " | gzip -dc" : ""),
                         "sh", Package().string(), path});
  }
};

// Every level lintian has, down to pedantic and experimental. The tags that
// cannot apply to this package are overridden, each with its reason, in the
// package's own overrides file; an override that no longer matches shows as
// a tag of its own (unused-override), so the file cannot go stale.
TEST_F(DebianPackage, LintianFindsNoTagAtAnyLevel) {
  std::string report;
  EXPECT_TRUE(RunCommand({"lintian", "-EvIL", "+pedantic", "--fail-on", "error,warning,info,pedantic,experimental",
                          Package().string()},
                         &report))
      << report;
  EXPECT_THAT(report, testing::Not(testing::ContainsRegex("(^|\n)[EWIPXC]: "))) << report;
}

TEST_F(DebianPackage, HoldsTheGameWhereDebianKeepsGames) {
  std::set<std::string> paths = Contents();
  const char* const expected[] = {
      "/usr/games/tumblewick",
      "/usr/lib/games/tumblewick/tumblewick",
      "/usr/lib/games/tumblewick/data",
      "/usr/share/games/tumblewick/back.png",
      "/usr/share/games/tumblewick/tilemarkfont.png",
      "/usr/share/games/tumblewick/summ.wav",
      "/usr/share/applications/org.tumblewick.Tumblewick.desktop",
      "/usr/share/icons/hicolor/16x16/apps/org.tumblewick.Tumblewick.png",
      "/usr/share/icons/hicolor/256x256/apps/org.tumblewick.Tumblewick.png",
      "/usr/share/metainfo/org.tumblewick.Tumblewick.metainfo.xml",
      "/usr/share/man/man6/tumblewick.6.gz",
      "/usr/share/doc/tumblewick/copyright",
      "/usr/share/doc/tumblewick/changelog.gz",
      "/usr/share/lintian/overrides/tumblewick",
  };
  for (const char* path : expected) EXPECT_EQ(paths.count(path), 1u) << path;
  for (const std::string& path : paths) {
    EXPECT_THAT(path, testing::Not(testing::HasSubstr("score_"))) << "no score file is shipped";
    EXPECT_TRUE(path == "/usr" || path.rfind("/usr/", 0) == 0) << path;
  }
  EXPECT_EQ(Field("Package"), "tumblewick");
  EXPECT_EQ(Field("Section"), "games");
  EXPECT_EQ(Field("Architecture"), sizeof(void*) == 8 ? "amd64" : "i386");
  std::string depends = Field("Depends");
  for (const char* library : {"libglfw3", "libopenal1", "libvorbisfile3", "libc6"})
    EXPECT_THAT(depends, testing::HasSubstr(library)) << depends;
}

TEST_F(DebianPackage, ItsFilesSayWhatTheyMust) {
  fs::path root = Folder() / "unpacked";
  std::string output;
  ASSERT_TRUE(RunCommand({"dpkg-deb", "-x", Package().string(), root.string()}, &output)) << output;
  std::string program = e2e::Capture({"file", "-b", (root / "usr/lib/games/tumblewick/tumblewick").string()});
  EXPECT_THAT(program, testing::HasSubstr(", stripped")) << program;
  // The program finds its data folder beside itself; the pictures and sounds
  // live where Debian keeps a game's data, reached through a relative link
  // (it holds wherever the tree is unpacked).
  fs::path data = root / "usr/lib/games/tumblewick/data";
  ASSERT_TRUE(fs::is_symlink(data)) << data;
  EXPECT_EQ(fs::read_symlink(data), "../../../share/games/tumblewick");
  EXPECT_TRUE(fs::is_regular_file(data / "back.png"));
  // The copyright file carries the licence's own words, indented as Debian's
  // format wants them.
  std::string copyright = e2e::ReadFile(root / "usr/share/doc/tumblewick/copyright");
  EXPECT_THAT(copyright, testing::HasSubstr("\nLicense: Zlib\n"));
  EXPECT_THAT(copyright, testing::HasSubstr("\nCopyright: 2026 The Tumblewick developers\n"));
  const char* sourceDir = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr);
  std::istringstream licence(e2e::ReadFile(fs::path(sourceDir) / "LICENSE"));
  std::string line;
  std::getline(licence, line);
  EXPECT_EQ(line, "Copyright (c) 2026 The Tumblewick developers");
  while (std::getline(licence, line)) {
    if (!line.empty()) {
      EXPECT_THAT(copyright, testing::HasSubstr(" " + line + "\n")) << line;
    }
  }
  std::string manual = Text("/usr/share/man/man6/tumblewick.6.gz");
  for (const char* part : {".SH KEYS", ".SH FILES", "score_names.dat", "XDG_DATA_HOME", ".SH EXIT STATUS"})
    EXPECT_THAT(manual, testing::HasSubstr(part));
  // What software centres read passes the strictest check there is offline.
  std::string metainfo = (root / "usr/share/metainfo/org.tumblewick.Tumblewick.metainfo.xml").string();
  std::string verdict;
  EXPECT_TRUE(RunCommand({"appstreamcli", "validate", "--pedantic", "--no-net", metainfo}, &verdict)) << verdict;
  EXPECT_THAT(verdict, testing::Not(testing::ContainsRegex("(^|\n)[EW]: "))) << verdict;
  // Without a display the program says so: the launcher found it.
  int status = -1;
  std::string said = e2e::Capture({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                   (root / "usr/games/tumblewick").string()}, &status, true);
  EXPECT_THAT(said, testing::HasSubstr("glfwInit failed"));
}

// The version the package and each of its documents give is the project's
// (TW_VERSION, from the build). The manual page is made from it; the
// changelog and the metainfo's releases are history, an entry written for
// each release, so a new version without its entry shows here.
TEST_F(DebianPackage, ItsDocumentsGiveTheProjectsVersion) {
  EXPECT_EQ(Field("Version"), TW_VERSION);
  const struct {
    const char* path;
    const char* version;  // a pattern that captures the version the file gives
  } documents[] = {
      {"/usr/share/doc/tumblewick/changelog.gz", R"re(^tumblewick \(([^)]*)\) )re"},  // its newest entry
      {"/usr/share/man/man6/tumblewick.6.gz", R"re(^\.TH TUMBLEWICK 6 \S+ "Tumblewick ([^"]*)")re"},
      {"/usr/share/metainfo/org.tumblewick.Tumblewick.metainfo.xml", R"re(<release version="([^"]*)")re"},  // newest
  };
  for (const auto& document : documents) {
    std::string text = Text(document.path);
    std::smatch found;
    EXPECT_TRUE(std::regex_search(text, found, std::regex(document.version))) << document.path << "\n" << text;
    EXPECT_EQ(found.size() > 1 ? found[1].str() : "", TW_VERSION) << document.path;
  }
}

// The key names one cell of a key column lists ("Left / Right arrow",
// "F11 or Alt+Enter", "a–z, 0–9, !").
std::set<std::string> KeyNames(std::string cell) {
  for (const char* separator : {" / ", " or ", ", "}) {
    for (size_t at; (at = cell.find(separator)) != std::string::npos;) cell.replace(at, std::strlen(separator), "|");
  }
  std::set<std::string> names;
  std::istringstream parts(cell);
  for (std::string name; std::getline(parts, name, '|');) {
    if (name.size() > 6 && name.compare(name.size() - 6, 6, " arrow") == 0) name.erase(name.size() - 6);
    if (!name.empty()) names.insert(name);
  }
  return names;
}

// A manual page's tag line (".BR Escape \" or \" Pause") as it reads: the
// macro's arguments run together, the dash escape as its character.
std::string TagText(const std::string& line) {
  std::string text;
  size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    size_t end = line[i] == '"' ? line.find('"', i + 1) : line.find(' ', i);
    if (line[i] == '"') ++i;
    text += line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? end : end + 1;
  }
  for (size_t at; (at = text.find("\\(en")) != std::string::npos;) text.replace(at, 4, "\u2013");
  return text;
}

// Every key of the README's "How to play" table has its entry in the manual's
// KEYS section: a key added to the game and its README without the manual
// shows here.
TEST_F(DebianPackage, TheManualListsEveryKeyTheReadmeTeaches) {
  const char* sourceDir = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr);
  std::istringstream readme(e2e::ReadFile(fs::path(sourceDir) / "README.md"));
  std::set<std::string> taught;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == "## How to play") inTable = true;
    else if (inTable && line.rfind("## ", 0) == 0) break;
    if (!inTable || line.rfind("| ", 0) != 0 || line.rfind("| Key |", 0) == 0) continue;
    std::set<std::string> names = KeyNames(line.substr(2, line.find(" |", 1) - 2));
    taught.insert(names.begin(), names.end());
  }
  ASSERT_GE(taught.size(), 10u) << "the README's key table was not found";

  std::istringstream manual(Text("/usr/share/man/man6/tumblewick.6.gz"));
  std::set<std::string> listed;
  bool inKeys = false, tagNext = false;
  for (std::string line; std::getline(manual, line);) {
    if (line.rfind(".SH", 0) == 0) inKeys = line == ".SH KEYS";
    if (!inKeys) continue;
    if (tagNext) {
      std::set<std::string> names = KeyNames(TagText(line));
      listed.insert(names.begin(), names.end());
    }
    tagNext = line == ".TP";
  }
  for (const std::string& key : taught) EXPECT_EQ(listed.count(key), 1u) << key << " is not in the manual's KEYS";
}

// The menu entry's command, as an ordinary user with a home of their own.
TEST_F(DebianPackage, InstallsPlaysForAPlayerAndRemovesWithoutATrace) {
  if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::set<std::string> paths = Contents();

  std::string output;
  ASSERT_TRUE(RunCommand({"apt-get", "install", "-y", "--no-install-recommends", Package().string()}, &output))
      << output;
  std::string entry = e2e::ReadFile("/usr/share/applications/org.tumblewick.Tumblewick.desktop");
  size_t exec = entry.find("\nExec=");
  ASSERT_NE(exec, std::string::npos);
  std::string command = entry.substr(exec + 6, entry.find('\n', exec + 6) - exec - 6);

  TempFolder home("tw-player");
  ASSERT_EQ(chown(home.Root().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::path player = fs::path(home.Root()) / "play.sh";
  // What a desktop does with the entry: the command through the shell, on a
  // PATH that holds /usr/games, as the player.
  e2e::WriteFile(player,
                 "#!/bin/sh\n"
                 "exec setpriv --reuid=nobody --regid=nogroup --clear-groups env -u XDG_DATA_HOME HOME='" +
                     home.Root() + "' PATH=/usr/local/bin:/usr/bin:/bin:/usr/games sh -c 'exec " + command + "'\n");
  fs::permissions(player, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  {
    e2e::GameRun game(player, "/usr/lib/games/tumblewick/data");
    // The run's own folder takes the player's sound recording.
    fs::permissions(game.Dir(), fs::perms::all);
    game.Start();
    PlayAndKeepScore(game, fs::path(home.Root()) / ".local/share/tumblewick");
  }
  struct stat info;
  fs::path kept = fs::path(home.Root()) / ".local/share/tumblewick";
  ASSERT_EQ(stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, nobody->pw_uid);
  for (const char* name : {"score_names.dat", "score_data.dat", "score_files.lock"})
    EXPECT_FALSE(fs::exists(fs::path("/usr/lib/games/tumblewick/data") / name)) << name;

  ASSERT_TRUE(RunCommand({"apt-get", "remove", "--purge", "-y", "tumblewick"}, &output)) << output;
  for (const std::string& path : paths) {
    // Shared folders (/usr/share/icons/...) stay; the package's own go.
    bool own = path.find("tumblewick") != std::string::npos || path.find("Tumblewick") != std::string::npos;
    if (own) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path << " is left behind";
    }
  }
  EXPECT_FALSE(RunCommand({"dpkg-query", "-W", "tumblewick"})) << "dpkg still knows the package";
  EXPECT_TRUE(fs::exists(kept / "score_names.dat")) << "the player's scores stay in the home folder";
}

}  // namespace
}  // namespace installtest
