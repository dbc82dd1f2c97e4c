// Images from real PNG files in a temporary folder (no display: the surfaces
// keep their pixels and make no texture): path resolution, strip and grid
// frame layout, the load flags, the fatal initialisation errors, and files
// that are missing or are not images.
#include "drawing_test_support.h"
#include "tests/support/child_process.h"

namespace {

using twtest::RunInChild;
using drawtest::ImageFolder;

// Each test builds its own fixture object, so it starts with a fresh temporary folder and a new
// graphics device; no file or image carries over from one test to the next.
class ImageLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::StartHost(false);
    InstallGraphicsDevice(GcNew<gxtkGraphics>());
  }

  // Reads the frames in index order up to the array's own length, so comparing the result checks
  // the count and the order as well as the coordinates.
  static std::vector<std::pair<int, int>> Positions(const c_Image* image) {
    std::vector<std::pair<int, int>> out;
    for (int32_t i = 0; i < image->frames.Length(); ++i)
      out.push_back({image->frames[i]->x, image->frames[i]->y});
    return out;
  }

  ImageFolder folder;
};

// A path stays as it is when it starts with "./" or "/", or when ":/" comes no later than its
// first slash. In "c:/a.png" the colon sits right before the first slash, so it stays; in
// "sub/x:/y" the first slash is at index 3 and ":/" at index 5, so the data prefix is added. An
// empty path gives the prefix alone.
TEST(ResolveDataPath, BareNamesGoToTheDataFolderAndAbsolutePathsStay) {
  struct Case {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"gfx/a.png", "kelvaran://data/gfx/a.png"},
      {"a.png", "kelvaran://data/a.png"},
      {"./a.png", "./a.png"},
      {"/a.png", "/a.png"},
      {"c:/a.png", "c:/a.png"},
      {"kelvaran://data/a.png", "kelvaran://data/a.png"},
      {"sub/x:/y", "kelvaran://data/sub/x:/y"},  // its first slash precedes the ":/"
      {"", "kelvaran://data/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDataPath(String(c.path)).ToUtf8(), c.resolved) << c.path;
  }
}

TEST_F(ImageLoading, GridFramesRunInReadingOrderAndWrap) {
  // The sheet is 384 / 32 = 12 cells wide and 64 / 32 = 2 cells high, so twelve frames fill the
  // first row exactly and a thirteenth must start the second.
  String path = folder.WriteBlank("grid.png", 384, 64);
  c_Image* twelve = LoadImageGrid(path, 32, 32, 12, 0);
  ASSERT_NE(twelve, nullptr);
  std::vector<std::pair<int, int>> row;
  for (int i = 0; i < 12; ++i) row.push_back({32 * i, 0});
  EXPECT_EQ(Positions(twelve), row);
  // The size reported is that of one frame, not the 384 by 64 of the file.
  EXPECT_EQ(twelve->ImageWidth(), 32);
  EXPECT_EQ(twelve->ImageHeight(), 32);
  // An image loaded from a file has no source image; only one cut from another image refers to it.
  EXPECT_EQ(twelve->sourceImage.get(), nullptr);

  c_Image* thirteen = LoadImageGrid(path, 32, 32, 13, 0);
  ASSERT_NE(thirteen, nullptr);
  EXPECT_EQ(Positions(thirteen).back(), std::make_pair(0, 32));
  EXPECT_EQ(thirteen->flags & ImageFlagWhole, 0);
}

TEST_F(ImageLoading, GridFromASourceRectangleKeepsTheSourceAlive) {
  c_Image* sheet = LoadImageStrip(folder.WriteBlank("sheet.png", 100, 50), 1, 0);
  ASSERT_NE(sheet, nullptr);
  // The frames are 20 by 20, cut from a rectangle at (40, 5) that is 50 wide and 45 high, so its
  // right edge is x = 90. The start (10, 0) gives 40 + 10 = 50, the next frame at 70 ends exactly
  // at 90 and still fits, and the third wraps to the rectangle's left edge, 40, not back to the
  // starting 50.
  c_Image* cut = GcNew<c_Image>()->InitGrid(sheet->surface, 10, 0, 20, 20, 3, 0, sheet, 40,
                                            5, 50, 45);
  // Cursor starts at (10, 0) in the rectangle; the third frame wraps.
  EXPECT_EQ(Positions(cut), (std::vector<std::pair<int, int>>{{50, 5}, {70, 5}, {40, 25}}));
  // Both images use the same surface, so the cut one holds a reference to the sheet it came from.
  EXPECT_EQ(cut->sourceImage.get(), sheet);
}

TEST_F(ImageLoading, StripFramesShareTheWidthRoundingDown) {
  // 100 / 3 gives 33 with one column left over: frames start at multiples of 33 and the last pixel
  // column belongs to no frame. The height is the full height of the file.
  c_Image* image = LoadImageStrip(folder.WriteBlank("strip.png", 100, 7), 3, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 33);
  EXPECT_EQ(image->height, 7);
  EXPECT_EQ(Positions(image), (std::vector<std::pair<int, int>>{{0, 0}, {33, 0}, {66, 0}}));
}

// Padding takes one pixel off both sides of an axis, so x becomes 1 and the width 32 - 2 = 30.
// Centring uses the size after padding, hence a handle of 15 rather than 16 on a padded axis. The
// centre flag is used up by the load and not kept, and the whole flag is set only where the single
// frame still covers the full surface.
TEST_F(ImageLoading, LoadFlagsMoveFramesAndHandle) {
  String path = folder.WriteBlank("one.png", 32, 32);
  struct Case {
    int32_t flags;
    int32_t keptFlags;
    int x, y, width, height;
    float handleX, handleY;
  } cases[] = {
      {0, ImageFlagWhole, 0, 0, 32, 32, 0, 0},
      {ImageFlagPadX, ImageFlagPadX, 1, 0, 30, 32, 0, 0},
      {ImageFlagPadY, ImageFlagPadY, 0, 1, 32, 30, 0, 0},
      {ImageFlagCenter, ImageFlagWhole, 0, 0, 32, 32, 16, 16},
      {ImageFlagCenter | ImageFlagPadX, ImageFlagPadX, 1, 0, 30, 32, 15, 16},
      {ImageFlagPadX | ImageFlagPadY | ImageFlagCenter, ImageFlagPadX | ImageFlagPadY, 1, 1, 30,
       30, 15, 15},
  };
  for (const Case& c : cases) {
    c_Image* image = LoadImageStrip(path, 1, c.flags);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->flags, c.keptFlags) << c.flags;
    EXPECT_EQ(Positions(image), (std::vector<std::pair<int, int>>{{c.x, c.y}})) << c.flags;
    EXPECT_EQ(image->width, c.width) << c.flags;
    EXPECT_EQ(image->height, c.height) << c.flags;
    EXPECT_EQ(image->handleX, c.handleX) << c.flags;
    EXPECT_EQ(image->handleY, c.handleY) << c.flags;
  }
  c_Image* centred = LoadImageStrip(path, 1, ImageFlagCenter);
  // SetOrigin replaces the centred handle of 16, 16 instead of adding to it.
  centred->SetOrigin(3, 4);
  EXPECT_EQ(centred->handleX, 3);
  EXPECT_EQ(centred->handleY, 4);
}

TEST_F(ImageLoading, FrameOutsideTheSurfaceIsFatal) {
  String wide = folder.WriteBlank("wide.png", 384, 64);
  String narrow = folder.WriteBlank("narrow.png", 20, 64);
  // The wide sheet holds 12 * 2 = 24 cells, so frame 25 would start at y = 64, below the surface.
  // The narrow one is 20 pixels wide and cannot hold even one frame of 32.
  struct Case {
    String path;
    int32_t count;
  } cases[] = {{wide, 25}, {narrow, 1}};
  for (const Case& c : cases) {
    // A fatal error ends its process, so the call runs in a child and the test goes on to the next
    // case.
    auto r = RunInChild([&] { LoadImageGrid(c.path, 32, 32, c.count, 0); });
    twtest::ExpectFatalReport(r, "Image frame outside surface");
  }
}

TEST_F(ImageLoading, SecondInitialisationIsFatal) {
  String path = folder.WriteBlank("again.png", 16, 16);
  auto strip = RunInChild([&] {
    c_Image* image = LoadImageStrip(path, 1, 0);
    // The loader has already initialised the image. The arguments here are valid for the same
    // surface, which leaves the repeated call as the only cause of the error.
    image->InitStrip(image->surface, 1, 0);
  });
  twtest::ExpectFatalReport(strip, "Image already initialized");
  auto grid = RunInChild([&] {
    c_Image* image = LoadImageGrid(path, 8, 8, 4, 0);
    image->InitGrid(image->surface, 0, 0, 8, 8, 1, 0, nullptr, 0, 0, 16, 16);
  });
  twtest::ExpectFatalReport(grid, "Image already initialized");
}

TEST_F(ImageLoading, FilesThatAreNotImagesGiveNullAndOneLine) {
  String good = folder.WriteBlank("good.png", 16, 16);
  std::string bytes;
  {
    // Takes the bytes of a real PNG, so that the damaged files below begin as a true image does
    // and fail only where they are cut.
    std::FILE* f = std::fopen(folder.File("good.png").c_str(), "rb");
    char buffer[4096];
    size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    bytes.assign(buffer, n);
  }
  String cases[] = {
      folder.Str("missing.png"),
      folder.WriteText("truncated.png", bytes.substr(0, bytes.size() / 2)),
      folder.WriteText("header-only.png", bytes.substr(0, 33)),
      folder.WriteText("text.png", "this is not a picture\n"),
      folder.WriteText("empty.png", ""),
      folder.Str(""),  // the folder itself
  };
  for (const String& path : cases) {
    testing::internal::CaptureStdout();
    c_Image* strip = LoadImageStrip(path, 1, 0);
    c_Image* grid = LoadImageGrid(path, 8, 8, 1, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(strip, nullptr) << path.ToUtf8();
    EXPECT_EQ(grid, nullptr) << path.ToUtf8();
    // The strip and the grid loader each print the line once. Comparing the whole output also
    // catches any extra message.
    std::string line = "Error - Unable to load image: " + path.ToUtf8() + "\n";
    EXPECT_EQ(out, line + line);
  }
  // A good file still loads after all the failures, and prints nothing.
  testing::internal::CaptureStdout();
  EXPECT_NE(LoadImageStrip(good, 1, 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ImageLoading, ImagesSurviveCollectionWithFramesAndSurface) {
  static GlobalRef<c_Image> kept;
  // 64 / 16 = 4 columns, so frame 7 is column 3 of row 1: x = 48 plus 1 for the padding = 49, y =
  // 16.
  kept = LoadImageGrid(folder.WriteBlank("kept.png", 64, 32), 16, 16, 8, ImageFlagPadX);
  ASSERT_NE(kept.get(), nullptr);
  twtest::FullCycles();
  // The churned frames are made with 7, 7, so a kept frame that was freed and its memory reused
  // would be likely to show other coordinates than those expected below.
  twtest::Churn<c_Frame>(4000, 7, 7);
  ASSERT_EQ(kept->frames.Length(), 8);
  EXPECT_EQ(kept->frames[7]->x, 49);
  EXPECT_EQ(kept->frames[7]->y, 16);
  EXPECT_EQ(kept->surface->SurfaceWidth(), 64);
  // The static reference outlives the test and would keep the image alive, so it is cleared here.
  kept = nullptr;
}

}  // namespace
