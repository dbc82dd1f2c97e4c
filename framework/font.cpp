// Bitmap fonts: glyph records, the three loaders, the current font, and the
// measuring and drawing of text.
//
// [SECTION] Glyphs and fonts
// [SECTION] Image fonts
// [SECTION] Described fonts
// [SECTION] Current font and text drawing
#include "framework/font.h"

#include <algorithm>

#include "framework/app.h"
#include "framework/drawing.h"
#include "framework/files.h"
#include "framework/image.h"

// ---- [SECTION] Glyphs and fonts

c_Glyph* c_Glyph::InitGlyph(int32_t pageIn, int32_t codeIn, int32_t xIn, int32_t yIn,
                            int32_t widthIn, int32_t heightIn, int32_t advanceIn) {
  page = pageIn;
  code = codeIn;
  x = xIn;
  y = yIn;
  width = widthIn;
  height = heightIn;
  advance = advanceIn;
  xOffset = 0;
  yOffset = 0;
  return this;
}

c_Font::c_Font() : glyphs(GcNew<c_IntMap<c_Glyph>>()) {}

c_Glyph* c_Font::GlyphOf(int32_t code) const { return glyphs->ValueOf(code); }

float c_Font::MeasureText(const String& text) const {
  float width = 0;
  for (int32_t i = 0; i < text.UnitCount(); ++i) {
    if (c_Glyph* g = GlyphOf(text.UnitAt(i))) width += static_cast<float>(g->advance);
  }
  return width;
}

void c_Font::TraceRefs() {
  Object::TraceRefs();
  pages.Trace();
  glyphs.Trace();
}

// ---- [SECTION] Image fonts

namespace {

// A font of one page loaded from path, with no glyphs yet; null when the
// image cannot be loaded.
c_Font* NewImageFont(const String& path, c_Image** page) {
  *page = LoadImageStrip(path, 1, defaultImageFlags);
  if (*page == nullptr) return nullptr;
  c_Font* font = GcNew<c_Font>();
  Array<c_Image*> pages = Array<c_Image*>::NewArray(1);
  pages[0] = *page;
  font->pages = pages;
  font->pageCount = 1;
  return font;
}

// Where the glyphs of a font of equal cells sit on its one page.
struct CellLayout {
  int32_t originX, originY, strideX, strideY, cellsPerRow, glyphWidth, glyphHeight;
};

// Adds one glyph per cell, in reading order, for the codes from firstChar.
void LayOutCells(c_Font* font, const CellLayout& cells, int32_t firstChar, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t x = cells.originX + cells.strideX * (i % cells.cellsPerRow);
    int32_t y = cells.originY + cells.strideY * (i / cells.cellsPerRow);
    font->glyphs->AddEntry(firstChar + i,
                           GcNew<c_Glyph>()->InitGlyph(0, firstChar + i, x, y, cells.glyphWidth,
                                                       cells.glyphHeight, cells.glyphWidth));
  }
  font->firstChar = firstChar;
  font->lineHeight = static_cast<float>(cells.glyphHeight);
}

}  // namespace

c_Font* LoadFontStrip(const String& path, int32_t firstChar, int32_t count, bool padded) {
  c_Image* image = nullptr;
  c_Font* font = NewImageFont(path, &image);
  if (font == nullptr) return nullptr;
  // Cells narrower than a pixel cannot exist: an image narrower than its
  // cell count gives no font.
  if (count < 1 || image->width < count) return nullptr;
  int32_t cellWidth = image->width / count;
  int32_t cellsPerRow = image->width / cellWidth;
  int32_t border = padded ? 1 : 0;
  int32_t glyphWidth = cellWidth - 2 * border;
  int32_t glyphHeight = image->height - 2 * border;
  LayOutCells(font, {border, border, cellWidth, image->height, cellsPerRow, glyphWidth, glyphHeight},
              firstChar, count);
  return font;
}

c_Font* LoadFontCells(const String& path, int32_t strideX, int32_t strideY, int32_t originX,
                      int32_t originY, int32_t glyphWidth, int32_t glyphHeight,
                      int32_t firstChar, int32_t count) {
  c_Image* image = nullptr;
  c_Font* font = NewImageFont(path, &image);
  if (font == nullptr) return nullptr;
  // No whole cell across the image: there is no row to lay glyphs out in.
  if (strideX < 1 || image->width / strideX < 1) return nullptr;
  int32_t cellsPerRow = image->width / strideX;
  LayOutCells(font, {originX, originY, strideX, strideY, cellsPerRow, glyphWidth, glyphHeight},
              firstChar, count);
  return font;
}

// ---- [SECTION] Described fonts

namespace {

// The highest code a glyph can be looked up by: text is 16-bit code units.
constexpr int32_t MaxGlyphCode = 65535;

// The integer after the first "=" of a key=value part; 0 without one.
int32_t PartValue(const String& part) {
  Array<String> pieces = part.SplitOn(String("="));
  if (pieces.Length() < 2) return 0;
  return pieces[1].StripBlanks().ParseInt();
}

// The file name of a "file=" part, trimmed and without enclosing quotes.
String PartFileName(const String& part) {
  Array<String> pieces = part.SplitOn(String("="));
  if (pieces.Length() < 2) return String();
  String value = pieces[1].StripBlanks();
  if (value.UnitCount() > 0 && value.UnitAt(0) == 34) {
    value = value.UnitCount() >= 2 ? value.SubRange(1, value.UnitCount() - 1) : String();
  }
  return value.StripBlanks();
}

// The state of one description being read.
struct DescriptionReader {
  c_Font* font;
  String folder;
  int32_t lineCount;     // bounds the page count a description can declare
  int32_t nextPage = 0;  // index the next page line fills

  void ReadCommon(const String& line) {
    Array<String> parts = line.SplitOn(String(" "));
    for (int32_t i = 0; i < parts.Length(); ++i) {
      const String& part = parts[i];
      if (part.HasPrefix(String("lineHeight="))) {
        font->lineHeight = static_cast<float>(PartValue(part));
      } else if (part.HasPrefix(String("pages="))) {
        // Every page needs a line of its own, so more pages than lines can
        // never be filled: the count is held to that, and a negative one is 0.
        int32_t count = std::min(std::max(PartValue(part), 0), lineCount);
        font->pageCount = count;
        font->pages = Array<c_Image*>::NewArray(count);
        nextPage = 0;
      }
    }
  }

  void ReadPage(const String& line) {
    Array<String> parts = line.SplitOn(String(" "));
    for (int32_t i = 0; i < parts.Length(); ++i) {
      if (!parts[i].HasPrefix(String("file="))) continue;
      String file = PartFileName(parts[i]);
      // Pages beyond the declared count (or before any) are ignored.
      if (nextPage >= font->pages.Length()) return;
      font->pages[nextPage] = LoadImageStrip(folder + file, 1, defaultImageFlags);
      nextPage += 1;
    }
  }

  void ReadChar(const String& line) {
    c_Glyph* glyph = GcNew<c_Glyph>();
    Array<String> parts = line.SplitOn(String(" "));
    for (int32_t i = 0; i < parts.Length(); ++i) SetGlyphField(glyph, parts[i]);
    // A code outside 16 bits can never be looked up; keeping it out also
    // keeps the map's wrap-around key order consistent.
    if (glyph->code < 0 || glyph->code > MaxGlyphCode) return;
    font->glyphs->AddEntry(glyph->code, glyph);
  }

  static void SetGlyphField(c_Glyph* glyph, const String& part) {
    struct Field {
      const char* key;
      int32_t c_Glyph::*field;
    };
    static const Field fields[] = {
        {"id=", &c_Glyph::code},         {"x=", &c_Glyph::x},
        {"y=", &c_Glyph::y},             {"width=", &c_Glyph::width},
        {"height=", &c_Glyph::height},   {"xoffset=", &c_Glyph::xOffset},
        {"yoffset=", &c_Glyph::yOffset}, {"xadvance=", &c_Glyph::advance},
        {"page=", &c_Glyph::page},
    };
    for (const Field& f : fields) {
      if (part.HasPrefix(String(f.key))) {
        glyph->*f.field = PartValue(part);
        return;
      }
    }
  }

  void ReadLine(const String& raw) {
    String line = raw.StripBlanks();
    if (line.IsEmpty() || line.HasPrefix(String("info")) || line.HasPrefix(String("padding"))) {
      return;
    }
    if (line.HasPrefix(String("common"))) {
      ReadCommon(line);
    } else if (line.HasPrefix(String("page"))) {
      ReadPage(line);
    } else if (line.HasPrefix(String("char")) && !line.HasPrefix(String("chars"))) {
      ReadChar(line);
    }
  }
};

// The folder part of path, ending in "/"; empty when path has no "/".
String FolderOf(const String& path) {
  if (path.IndexOf(String("/")) < 0) return String();
  Array<String> pieces = path.SplitOn(String("/"));
  String folder;
  for (int32_t i = 0; i + 1 < pieces.Length(); ++i) folder = folder + pieces[i] + String("/");
  return folder;
}

Array<String> SplitLines(const String& text) {
  Array<String> lines = text.SplitOn(String("\r\n"));
  if (lines.Length() < 2) lines = text.SplitOn(String("\n"));
  return lines;
}

}  // namespace

c_Font* LoadFontDescription(const String& path) {
  String file = path;
  if (path.Lowered().IndexOf(String(".txt")) < 1) file = path + String(".txt");
  Array<String> lines = SplitLines(LoadDataText(file));

  c_Font* font = GcNew<c_Font>();
  font->firstChar = -1;
  DescriptionReader reader{font, FolderOf(path), lines.Length()};
  for (int32_t i = 0; i < lines.Length(); ++i) reader.ReadLine(lines[i]);
  return font;
}

// ---- [SECTION] Current font and text drawing

void SetDrawFont(c_Font* font) {
  c_GraphicsContext* g = drawContext;
  if (font == nullptr) {
    if (g->defaultFont == nullptr) {
      g->defaultFont = LoadFontStrip(String("plim_font.png"), 32, 96, true);
    }
    font = g->defaultFont;
  }
  g->currentFont = font;
}

namespace {

// Text positions are worked out in single precision, then cut toward zero
// and held to the int32 range.
int32_t CutToInt(float f) {
  double v = f;
  if (!(v > -2147483648.0)) return v < 0 ? INT32_MIN : 0;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

int32_t ClampedSum(int64_t a, int64_t b) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(a + b, INT32_MIN), INT32_MAX));
}

// One glyph's rectangle from its page, placed as region drawing places it.
void DrawGlyph(gxtkGraphics* device, const c_Font* font, const c_Glyph* glyph, int64_t penX,
               int64_t penY) {
  if (glyph->page < 0 || glyph->page >= font->pages.Length()) return;
  c_Image* page = font->pages[glyph->page];
  if (page == nullptr || page->frames.Length() == 0) return;
  const c_Frame* f = page->frames[0];
  float x = static_cast<float>(penX + glyph->xOffset) - page->handleX;
  float y = static_cast<float>(penY + glyph->yOffset) - page->handleY;
  device->BlitSurfaceRegion(page->surface, x, y, ClampedSum(glyph->x, f->x),
                            ClampedSum(glyph->y, f->y), glyph->width, glyph->height);
}

// The units of text from (penX, penY); units without a glyph are skipped
// without moving the pen.
void DrawRun(gxtkGraphics* device, const c_Font* font, const String& text, int64_t penX,
             int64_t penY) {
  for (int32_t i = 0; i < text.UnitCount(); ++i) {
    const c_Glyph* glyph = font->GlyphOf(text.UnitAt(i));
    if (glyph == nullptr) continue;
    DrawGlyph(device, font, glyph, penX, penY);
    penX += glyph->advance;
  }
}

// The device for text drawing with the matrix brought up to date, or null
// when there is no font or no render under way.
gxtkGraphics* TextDevice() {
  if (drawContext->currentFont == nullptr || renderDevice == nullptr) return nullptr;
  if (drawContext->matrixDirty) EnsureDeviceMatrix();
  return renderDevice;
}

}  // namespace

void DrawTextAt(const String& text, int32_t x, int32_t y, float xAlign, float yAlign) {
  gxtkGraphics* device = TextDevice();
  if (device == nullptr) return;
  const c_Font* font = drawContext->currentFont;
  int32_t penX = CutToInt(static_cast<float>(x) - xAlign * font->MeasureText(text));
  int32_t penY = CutToInt(static_cast<float>(y) - yAlign * font->lineHeight);
  DrawRun(device, font, text, penX, penY);
}

void DrawTextLines(Array<String> lines, int32_t x, int32_t y, float xAlign, float yAlign) {
  gxtkGraphics* device = TextDevice();
  if (device == nullptr) return;
  const c_Font* font = drawContext->currentFont;
  // Alignment times line height, then times the line count: the grouping
  // decides where a nearly whole product is cut.
  float shift = yAlign * font->lineHeight * static_cast<float>(lines.Length());
  int32_t penY = CutToInt(static_cast<float>(y) - shift);
  for (int32_t i = 0; i < lines.Length(); ++i) {
    int32_t penX = CutToInt(static_cast<float>(x) - xAlign * font->MeasureText(lines[i]));
    DrawRun(device, font, lines[i], penX, penY);
    penY = CutToInt(static_cast<float>(penY) + font->lineHeight);
  }
}
