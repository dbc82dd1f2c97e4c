// What `cmake --install` puts where: the program beside its data, the
// launcher, and desktop files that the freedesktop validators accept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>

#include <set>

#include "tests/install/support/installation.h"

namespace installtest {
namespace {

// The install runs once for the suite into a temporary prefix, and the tests then inspect that
// tree: program and data, icons, desktop files, launcher. They share the tree, so a test must not
// change it; the launcher test puts its link in a folder of its own.
class Layout : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix = new TempFolder;
    // The result is only stored here; SetUp asserts it, so after a failed install each test stops
    // with the install's output instead of failing on missing paths.
    installed = InstallInto(prefix->Root(), &installOutput);
  }
  static void TearDownTestSuite() { delete prefix; }
  void SetUp() override { ASSERT_TRUE(installed) << installOutput; }
  static fs::path P() { return prefix->Root(); }

  // Static because GoogleTest builds a new fixture object for every test.
  static TempFolder* prefix;
  static bool installed;
  static std::string installOutput;
};
TempFolder* Layout::prefix = nullptr;
bool Layout::installed = false;
std::string Layout::installOutput;

TEST_F(Layout, TheProgramSitsBesideExactlyItsAssets) {
  EXPECT_TRUE(fs::is_regular_file(P() / "lib/tumblewick/tumblewick"));
  // A set makes the comparison independent of directory order, and equality catches an extra file
  // as well as a missing one.
  std::set<std::string> data;
  for (const auto& entry : fs::directory_iterator(P() / "lib/tumblewick/data"))
    data.insert(entry.path().filename().string());
  // No score files: a game played in the build folder keeps its own.
  const std::set<std::string> assets = {"tmk_pixbloxis2.png", "birds.png", "back.png", "tilemarkfont.png",
                                        "plim_font.png", "summ.wav", "put.wav", "remix.wav",
                                        "gameover.wav", "bonus.wav"};
  EXPECT_EQ(data, assets);
}

TEST_F(Layout, TheIconComesInEveryMenuSize) {
  for (int size : {16, 32, 48, 64, 128, 256}) {
    std::string dims = std::to_string(size) + "x" + std::to_string(size);
    fs::path icon = P() / "share/icons/hicolor" / dims / "apps" / (std::string(AppId) + ".png");
    int w = 0, h = 0, n = 0;
    // Reads the image's size and channel count without decoding its pixels. A missing icon ends
    // the test here, before the zeros in w and h are compared.
    ASSERT_TRUE(stbi_info(icon.c_str(), &w, &h, &n)) << icon;
    EXPECT_EQ(w, size) << icon;
    EXPECT_EQ(h, size) << icon;
    EXPECT_EQ(n, 4) << icon;  // a transparent background around the rounded tile
  }
}

TEST_F(Layout, DesktopEntryAndMetainfoPassTheValidators) {
  fs::path desktop = P() / "share/applications" / (std::string(AppId) + ".desktop");
  fs::path metainfo = P() / "share/metainfo" / (std::string(AppId) + ".metainfo.xml");
  std::string output;
  EXPECT_TRUE(RunCommand({"desktop-file-validate", desktop.string()}, &output)) << output;
  // Stricter than the exit status: a validator that succeeds but prints a hint also fails the
  // test.
  EXPECT_EQ(output, "");
  EXPECT_TRUE(RunCommand({"appstreamcli", "validate", "--no-net", metainfo.string()}, &output)) << output;
  std::string entry = e2e::ReadFile(desktop);
  // The line feeds on both sides make this match a whole line, so an added argument or a full path
  // would fail.
  EXPECT_THAT(entry, testing::HasSubstr("\nExec=tumblewick\n"));
  EXPECT_THAT(entry, testing::HasSubstr(std::string("\nIcon=") + AppId + "\n"));
  EXPECT_THAT(e2e::ReadFile(metainfo), testing::HasSubstr(std::string(AppId) + ".desktop</launchable>"));
}

// Without a display the program reports "glfwInit failed": proof that the
// launcher reached the real program however it was itself reached.
TEST_F(Layout, TheLauncherFindsTheProgramThroughLinksAndPath) {
  TempFolder elsewhere;
  // The link lies outside the prefix, so a launcher that looked beside the link's own path would
  // not find the program.
  fs::create_symlink(P() / "bin/tumblewick", fs::path(elsewhere.Root()) / "linked");
  const struct {
    const char* name;
    std::vector<std::string> argv;
  } cases[] = {
      {"directly", {(P() / "bin/tumblewick").string()}},
      {"through a link", {(fs::path(elsewhere.Root()) / "linked").string()}},
      {"by name on the path", {"env", "PATH=" + (P() / "bin").string() + ":/usr/bin:/bin", "tumblewick"}},
  };
  for (const auto& c : cases) {
    // Both display variables are removed, so the program fails at start even on a desktop. The
    // case's own command follows as env's arguments; in the last case that is a second env, which
    // sets PATH and looks up the bare name there.
    std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    std::string output;
    EXPECT_FALSE(RunCommand(argv, &output)) << c.name;
    EXPECT_THAT(output, testing::HasSubstr("glfwInit failed")) << c.name;
  }
}

}  // namespace
}  // namespace installtest
