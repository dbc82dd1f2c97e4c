// Bitmap fonts built from real files in a temporary folder (no display):
// strip and cell fonts, text descriptions with their page images (good and
// hostile), measuring, the current font, and where text drawing puts each
// glyph (through a recording device).
#include "drawing_test_support.h"

namespace {

using drawtest::RecordingGraphics;
using drawtest::ImageFolder;

// Builds fonts with the strip, cell and description loaders from files the tests write to a
// temporary folder, then checks the glyph tables and what drawing text sends to a recording
// device. Glyph copies a glyph into a plain G, so one comparison covers all its numbers.
// TextPlacement, further down, builds on this fixture: it loads a five-letter font, resets the
// draw state, selects the font and then clears the call list, so what is recorded comes from the
// text. TearDown clears renderDevice, which the next ResetDrawState sets again.
class FontLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::StartHost(false);
    device = GcNew<RecordingGraphics>();
    InstallGraphicsDevice(device);
  }
  void TearDown() override { renderDevice = nullptr; }

 public:
  // Public because PrintTo names it from outside the class. The tests fill it by position, so the
  // order of the fields matters.
  struct G {
    int page, x, y, width, height, advance, xOffset, yOffset;
    bool operator==(const G& o) const {
      return page == o.page && x == o.x && y == o.y && width == o.width && height == o.height &&
             advance == o.advance && xOffset == o.xOffset && yOffset == o.yOffset;
    }
  };
  static G Glyph(const c_Font* font, int32_t code) {
    const c_Glyph* g = font->GlyphOf(code);
    if (g == nullptr) return {-99, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(g->code, code);
    return {g->page, g->x, g->y, g->width, g->height, g->advance, g->xOffset, g->yOffset};
  }

 protected:
  // A description file in the temporary folder from lines joined by eol.
  String Describe(const std::string& name, const std::vector<std::string>& lines,
                  const std::string& eol = "\n") {
    std::string text;
    // The last line gets an ending too, so splitting the text leaves an empty line at the end; the
    // limited page counts further down include it.
    for (const std::string& line : lines) text += line + eol;
    return folder.WriteText(name, text);
  }

  RecordingGraphics* device = nullptr;
  ImageFolder folder;
};

void PrintTo(const FontLoading::G& g, std::ostream* os) {
  *os << "page " << g.page << " rect " << g.x << "," << g.y << " " << g.width << "x" << g.height
      << " advance " << g.advance << " offset " << g.xOffset << "," << g.yOffset;
}

// ---- [SECTION] Image fonts

TEST_F(FontLoading, StripCellsWithAndWithoutPadding) {
  String path = folder.WriteBlank("strip.png", 920, 10);
  c_Font* plain = LoadFontStrip(path, 32, 92, false);
  c_Font* padded = LoadFontStrip(path, 32, 92, true);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(padded, nullptr);
  // 920 / 92 gives cells 10 wide. Padding takes one pixel off each side, so a glyph is 10 - 2 = 8
  // wide and starts at 1 + 10 * i.
  for (int i : {0, 1, 45, 91}) {
    EXPECT_EQ(Glyph(plain, 32 + i), (G{0, 10 * i, 0, 10, 10, 10, 0, 0})) << i;
    EXPECT_EQ(Glyph(padded, 32 + i), (G{0, 1 + 10 * i, 1, 8, 8, 8, 0, 0})) << i;
  }
  EXPECT_EQ(plain->GlyphOf(31), nullptr);
  EXPECT_EQ(plain->GlyphOf(32 + 92), nullptr);
  EXPECT_EQ(plain->lineHeight, 10);
  EXPECT_EQ(padded->lineHeight, 8);
  EXPECT_EQ(plain->pageCount, 1);
  EXPECT_EQ(plain->firstChar, 32);
  ASSERT_EQ(plain->pages.Length(), 1);
  EXPECT_EQ(plain->pages[0]->ImageWidth(), 920);
}

TEST_F(FontLoading, StripNarrowerThanItsCellCountOrMissingGivesNull) {
  String path = folder.WriteBlank("tiny.png", 5, 10);
  EXPECT_NE(LoadFontStrip(path, 32, 5, false), nullptr);
  // Five pixels shared by six cells leave a whole-pixel width of 0, which gives null; shared by
  // five, each cell has one pixel.
  EXPECT_EQ(LoadFontStrip(path, 32, 6, false), nullptr);
  EXPECT_EQ(LoadFontStrip(path, 32, 0, false), nullptr);
  EXPECT_EQ(LoadFontStrip(path, 32, -3, false), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadFontStrip(folder.Str("none.png"), 32, 5, false), nullptr);
  testing::internal::GetCapturedStdout();
}

TEST_F(FontLoading, CellsFollowStrideAndOrigin) {
  String path = folder.WriteBlank("cells.png", 50, 40);  // 4 cells of 12 across
  c_Font* font = LoadFontCells(path, 12, 15, 2, 3, 9, 11, 65, 6);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Glyph(font, 65), (G{0, 2, 3, 9, 11, 9, 0, 0}));
  // 68 is the fourth cell: 2 + 3 * 12 = 38. 69 wraps to the second row at 3 + 15 = 18. The advance
  // is the glyph's width 9, not the stride 12.
  EXPECT_EQ(Glyph(font, 68), (G{0, 38, 3, 9, 11, 9, 0, 0}));
  EXPECT_EQ(Glyph(font, 69), (G{0, 2, 18, 9, 11, 9, 0, 0}));
  EXPECT_EQ(font->lineHeight, 11);
  EXPECT_EQ(LoadFontCells(path, 0, 15, 0, 0, 9, 11, 65, 6), nullptr);
  EXPECT_EQ(LoadFontCells(path, 51, 15, 0, 0, 9, 11, 65, 6), nullptr);
  EXPECT_EQ(LoadFontCells(path, -4, 15, 0, 0, 9, 11, 65, 6), nullptr);
}

// ---- [SECTION] Described fonts

TEST_F(FontLoading, DescriptionsReadWithEitherLineEnding) {
  folder.WriteBlank("page0.png", 64, 32);
  folder.WriteBlank("page1.png", 16, 16);
  std::vector<std::string> lines = {
      "info face=\"Test\" size=12",
      "common lineHeight=14 base=11 scaleW=64 scaleH=32 pages=3",
      "page id=0 file=\"page0.png\"",
      "page id=7 file=page1.png",  // filled in order, whatever its id
      "page id=2 file=\"gone.png\"",
      "chars count=3",
      "char id=65 x=1 y=2 width=7 height=9 xoffset=-1 yoffset=3 xadvance=8 page=0",
      "  char id=66   x=10 y=2 width=6 height=9 xadvance=7 page=1  ",
      "char id=65 x=50 y=50 width=1 height=1 xadvance=1",
      "kernings count=0",
  };
  // A carriage return left on a line would spoil its last value, such as the unquoted page1.png.
  for (const char* eol : {"\n", "\r\n"}) {
    String path = Describe("font.txt", lines, eol);
    testing::internal::CaptureStdout();
    c_Font* font = LoadFontDescription(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error - Unable to load image: " + folder.File("gone.png") + "\n");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->firstChar, -1);
    EXPECT_EQ(font->lineHeight, 14);
    EXPECT_EQ(font->pageCount, 3);
    ASSERT_EQ(font->pages.Length(), 3);
    ASSERT_NE(font->pages[0].get(), nullptr) << "quoted names load from the folder";
    EXPECT_EQ(font->pages[0]->ImageWidth(), 64);
    ASSERT_NE(font->pages[1].get(), nullptr);
    EXPECT_EQ(font->pages[1]->ImageWidth(), 16);
    // A page that fails to load keeps an empty slot and still counts in pageCount, so page numbers
    // do not shift.
    EXPECT_EQ(font->pages[2].get(), nullptr);
    EXPECT_EQ(Glyph(font, 65), (G{0, 1, 2, 7, 9, 8, -1, 3})) << "the first id=65 stays";
    // Empty parts from doubled spaces are ignored.
    EXPECT_EQ(Glyph(font, 66), (G{1, 10, 2, 6, 9, 7, 0, 0}));
    EXPECT_EQ(font->GlyphOf(67), nullptr);
  }
}

TEST_F(FontLoading, DescriptionPathGetsTxtAndPagesComeFromItsFolder) {
  folder.WriteBlank("p.png", 8, 8);
  Describe("plain.txt", {"common lineHeight=5 pages=1", "page id=0 file=p.png"});
  Describe("name.TXT", {"common lineHeight=6 pages=1", "page id=0 file=p.png"});
  // The line height tells which file was read. Adding ".txt" to name.TXT would look for a file
  // that is not there and give 0.
  struct Case {
    std::string path;
    float lineHeight;
  } cases[] = {
      {folder.File("plain"), 5},      // ".txt" added
      {folder.File("plain.txt"), 5},  // already there
      {folder.File("name.TXT"), 6},   // found case-insensitively, read unchanged
      {folder.File("absent"), 0},     // no file: an empty font
  };
  for (const Case& c : cases) {
    c_Font* font = LoadFontDescription(String::FromUtf8(c.path));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lineHeight, c.lineHeight) << c.path;
    if (c.lineHeight > 0) {
      ASSERT_EQ(font->pages.Length(), 1) << c.path;
      EXPECT_NE(font->pages[0].get(), nullptr) << c.path;
    } else {
      // Unlike the strip loader with a missing image, this one answers a missing file with an
      // empty font, so a null check does not reveal it.
      EXPECT_EQ(font->pages.Length(), 0);
      EXPECT_EQ(font->pageCount, 0);
      EXPECT_EQ(font->MeasureText(String("abc")), 0);
    }
  }
}

TEST_F(FontLoading, HostileDescriptionsGiveWhatTheValidLinesMake) {
  folder.WriteBlank("ok.png", 8, 8);
  // Page counts are held to the number of lines: "overflowing" has two lines and the empty tail,
  // so 3. A page line before common finds no slots and is dropped, leaving one empty page. An id
  // without a value reads as 0, which is why "no equals" expects code 0.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int pages;  // expected pages length (and pageCount)
    int loadedPages;
    std::vector<int> codes;  // codes that must have glyphs
  } cases[] = {
      {"negative", {"common lineHeight=4 pages=-5", "page id=0 file=ok.png", "char id=65"}, 0, 0,
       {65}},
      {"huge",
       {"common lineHeight=4 pages=2147483647", "page id=0 file=ok.png", "char id=65 page=0"},
       4, 1, {65}},  // held to the description's line count (3 and the empty tail)
      {"overflowing", {"common pages=99999999999999999999", "page file=ok.png"}, 3, 1, {}},
      {"page before common", {"page id=0 file=ok.png", "common pages=1"}, 1, 0, {}},
      {"more pages than declared",
       {"common pages=1", "page id=0 file=ok.png", "page id=1 file=ok.png"}, 1, 1, {}},
      {"missing page file", {"common pages=1", "page id=0 file=gone.png"}, 1, 0, {}},
      {"no equals",
       {"common lineHeight pages", "page file", "char id x=3", "char id=66 x= y=", "garbage",
        "char id=67 page=2147483647"},
       0, 0, {0, 66, 67}},
      {"codes outside 16 bits", {"char id=70000", "char id=-1", "char id=65535"}, 0, 0, {65535}},
      {"quote only", {"common pages=1", "page file=\""}, 1, 0, {}},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    c_Font* font = LoadFontDescription(Describe(std::string(c.name) + ".txt", c.lines));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(font, nullptr) << c.name;
    EXPECT_EQ(font->pages.Length(), c.pages) << c.name;
    EXPECT_EQ(font->pageCount, c.pages) << c.name;
    int loaded = 0;
    for (int i = 0; i < font->pages.Length(); ++i) loaded += font->pages[i].get() != nullptr;
    EXPECT_EQ(loaded, c.loadedPages) << c.name;
    for (int code : c.codes) EXPECT_NE(font->GlyphOf(code), nullptr) << c.name << " " << code;
  }
  c_Font* clipped = LoadFontDescription(Describe("big.txt", {"char id=65 x=99999999999 xadvance=-99999999999"}));
  // Values beyond 32 bits stop at the nearest limit. The lowest is written as -2147483647 - 1
  // because 2147483648 does not fit an int.
  EXPECT_EQ(Glyph(clipped, 65), (G{0, 2147483647, 0, 0, 0, -2147483647 - 1, 0, 0}));
}

// ---- [SECTION] Measuring, the current font, placing glyphs

class TextPlacement : public FontLoading {
 protected:
  // A font of five 7 x 9 cells for 'A' to 'E' on one page with its handle
  // at (2, 1), so placement must subtract it.
  void SetUp() override {
    FontLoading::SetUp();
    font = LoadFontStrip(folder.WriteBlank("abc.png", 35, 9), 'A', 5, false);
    ASSERT_NE(font, nullptr);
    font->pages[0]->SetOrigin(2, 1);
    deviceWidth = 240;
    deviceHeight = 480;
    ResetDrawState();
    SetDrawFont(font);
    // The reset's own calls are dropped here; the matrix is still dirty, so the first text drawn
    // adds one matrix call.
    device->calls.clear();
  }
  // x positions of the glyph blits, and the source x of each.
  std::vector<std::pair<float, float>> Blits(float* y = nullptr) const {
    std::vector<std::pair<float, float>> out;
    for (const auto& c : device->Named("region")) {
      out.push_back({c.args[0], c.args[2]});
      // Ends with the y of the last glyph, which serves for a single line of text, and stays
      // untouched when nothing was drawn.
      if (y) *y = c.args[1];
    }
    return out;
  }
  c_Font* font = nullptr;
};

TEST_F(TextPlacement, MeasureSkipsUnitsWithoutAGlyph) {
  EXPECT_EQ(font->MeasureText(String("ABCDE")), 35);
  // Only A and C have glyphs: 2 * 7 = 14. The literal is split because \x01C would be read as one
  // hex escape.
  EXPECT_EQ(font->MeasureText(String("A b\x01" "C")), 14);
  EXPECT_EQ(font->MeasureText(String("")), 0);
}

TEST_F(TextPlacement, CentredTextStartsThePenAtTheTruncatedHalf) {
  // The space has no glyph and no width. The half is subtracted before the cut: 100 - 17.5 = 82.5
  // gives 82, where cutting 17.5 to 17 first would give 83.
  DrawTextAt(String("AB CDE"), 100, 50, 0.5f, 0);  // 35 pixels: pen at 82
  float y = 0;
  auto blits = Blits(&y);
  // Each blit is pen - handle (2); the space moves nothing.
  EXPECT_EQ(blits, (std::vector<std::pair<float, float>>{
                       {80, 0}, {87, 7}, {94, 14}, {101, 21}, {108, 28}}));
  EXPECT_EQ(y, 49);
  auto matrices = device->Named("matrix");
  ASSERT_EQ(matrices.size(), 1u) << "text brings a dirty matrix up to date";
}

TEST_F(TextPlacement, AlignmentsPlaceTheEdges) {
  // 98 is 100 minus the handle's 2, and 49 is 50 minus its 1. "AB" is 2 * 7 = 14 wide and 9 tall,
  // so full alignment shifts by 14 and 9.
  struct Case {
    float xAlign, yAlign;
    float firstX, y;
  } cases[] = {
      {0, 0, 98, 49}, {1, 1, 98 - 14, 49 - 9}, {0.5f, 0.5f, 98 - 7, 49 - 5},  // 50 - 4.5 cut to 45
      {-1, 0, 98 + 14, 49},  // 100 + 14, a left shift the other way
  };
  for (const Case& c : cases) {
    device->calls.clear();
    DrawTextAt(String("AB"), 100, 50, c.xAlign, c.yAlign);
    float y = 0;
    auto blits = Blits(&y);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].first, c.firstX) << c.xAlign;
    EXPECT_EQ(y, c.y) << c.yAlign;
  }
}

TEST_F(TextPlacement, LinesStackByLineHeight) {
  Array<String> lines = Array<String>::NewArray(3);
  lines[0] = String("A");
  lines[1] = String("ABC");
  lines[2] = String("");
  DrawTextLines(lines, 50, 100, 1, 1);  // block bottom at 100: top at 100 - 27
  auto calls = device->Named("region");
  // The empty third line draws nothing but counts in the height of 27. Each line is right-aligned
  // by its own width, here 7 and 21.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].args[0], 50 - 7 - 2);
  EXPECT_EQ(calls[0].args[1], 73 - 1);
  EXPECT_EQ(calls[1].args[0], 50 - 21 - 2);
  EXPECT_EQ(calls[1].args[1], 82 - 1);
}

TEST_F(TextPlacement, BlockShiftMultipliesAlignmentByLineHeightThenByLineCount) {
  // In single precision 0.7 x 9 x 10 taken left to right is 62.9999962, so the
  // block's top is cut to -62; grouping 9 x 10 first would give exactly 63.
  Array<String> lines = Array<String>::NewArray(10);
  for (int i = 0; i < lines.Length(); ++i) lines[i] = String("A");
  DrawTextLines(lines, 0, 0, 0, 0.7f);
  auto calls = device->Named("region");
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[0].args[1], -62 - 1);  // pen minus the page's handle
  // Nine lines of 9 add 81 to the top after it was cut. Cutting each line by itself would turn
  // -62.9999962 + 81 into 18 instead of 19.
  EXPECT_EQ(calls[9].args[1], -62 + 81 - 1);
}

TEST_F(TextPlacement, GlyphsWithoutAPageAreSkippedButAdvance) {
  folder.WriteBlank("p.png", 32, 32);
  c_Font* described = LoadFontDescription(Describe(
      "two.txt", {"common lineHeight=10 pages=2", "page id=0 file=p.png", "page id=1 file=gone.png",
                  "char id=65 x=3 y=4 width=5 height=6 xoffset=1 yoffset=2 xadvance=10 page=0",
                  "char id=66 width=5 height=6 xadvance=20 page=1",
                  "char id=67 width=5 height=6 xadvance=30 page=7"}));
  SetDrawFont(described);
  // B has an empty page and C a page number past the last, but they move the pen 20 + 30 = 50. A
  // then lands at 50 + 1 = 51 and 0 + 2 = 2, its own offsets added.
  DrawTextAt(String("BCA"), 0, 0);
  auto calls = device->Named("region");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<float>{51, 2, 3, 4, 5, 6}));
}

TEST_F(TextPlacement, NoCurrentFontDrawsNothing) {
  drawContext->currentFont = nullptr;
  DrawTextAt(String("ABC"), 0, 0);
  DrawTextLines(Array<String>::NewArray(2), 0, 0);
  // Not even a matrix is sent, so the font has to be checked before the matrix is brought up to
  // date.
  EXPECT_TRUE(device->calls.empty());
}

TEST_F(TextPlacement, NullSelectsTheDefaultFontOnceLoaded) {
  drawContext->defaultFont = font;
  drawContext->currentFont = nullptr;
  // Null means the default font, not no font. Selecting another one afterwards leaves defaultFont
  // as it was.
  SetDrawFont(nullptr);
  EXPECT_EQ(drawContext->currentFont.get(), font);
  c_Font* other = GcNew<c_Font>();
  SetDrawFont(other);
  EXPECT_EQ(drawContext->currentFont.get(), other);
  EXPECT_EQ(drawContext->defaultFont.get(), font);
}

TEST_F(TextPlacement, FontsSurviveCollection) {
  static GlobalRef<c_Font> kept;
  kept = font;
  // With the fixture's and the context's references gone, the font's survival rests on kept.
  font = nullptr;
  drawContext->currentFont = nullptr;
  twtest::FullCycles();
  twtest::Churn<c_Glyph>(4000);
  EXPECT_EQ(Glyph(kept, 'E'), (G{0, 28, 0, 7, 9, 7, 0, 0}));
  EXPECT_EQ(kept->pages[0]->ImageWidth(), 35);
  kept = nullptr;
}

}  // namespace
