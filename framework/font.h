// Bitmap fonts and text: a font is a set of page images and a map from
// character code (one UTF-16 unit) to the glyph rectangle on a page.
//
// Invariants:
//   - The glyph map never replaces an entry: the first glyph for a code stays.
//   - A glyph whose page has no image is not drawn, but still moves the pen.
//   - Text drawing uses drawContext's currentFont; with none, nothing is drawn.
// Loaders: the two image-font loaders return null when the image cannot be
// loaded (or cannot hold the cells asked for); the description loader always
// returns a font, built from whatever valid lines the description has.
#pragma once

#include <cstdint>

#include "framework/containers.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

class c_Image;

class c_Glyph : public Object {
 public:
  int32_t page = 0;  // index into the font's pages
  int32_t code = 0;  // character code
  int32_t x = 0, y = 0, width = 0, height = 0;  // rectangle on the page
  int32_t advance = 0;                          // pen movement after the glyph
  int32_t xOffset = 0, yOffset = 0;             // rectangle relative to the pen

  c_Glyph* InitGlyph(int32_t page, int32_t code, int32_t x, int32_t y, int32_t width,
                     int32_t height, int32_t advance);
};

class c_Font : public Object {
 public:
  ArrayRef<c_Image*> pages;  // entries may be null (a page that failed to load)
  int32_t pageCount = 0;
  int32_t firstChar = 0;  // -1 for a described font
  float lineHeight = 0;
  Ref<c_IntMap<c_Glyph>> glyphs;  // keyed by code; first entry wins

  c_Font();
  // The glyph for a code unit, or null.
  c_Glyph* GlyphOf(int32_t code) const;
  // Sum of the advances of the units that have a glyph.
  float MeasureText(const String& text) const;
  void TraceRefs() override;
};

// count equal cells side by side (wrapping to more rows when the cells do not
// fill the width exactly); padded cells have a 1-pixel frame round the glyph.
// Null when the image cannot be loaded or is narrower than count pixels.
c_Font* LoadFontStrip(const String& path, int32_t firstChar, int32_t count, bool padded);
// Cells strideX x strideY apart from (originX, originY), glyphs of the given
// size. Null when the image cannot be loaded or holds no cell across.
c_Font* LoadFontCells(const String& path, int32_t strideX, int32_t strideY, int32_t originX,
                      int32_t originY, int32_t glyphWidth, int32_t glyphHeight,
                      int32_t firstChar, int32_t count);
// A text description of key=value lines ("common", "page", "char") with its
// page images beside it. A missing file gives an empty font; never null.
c_Font* LoadFontDescription(const String& path);

// Makes font current; null selects the default font ("plim_font.png", 96
// padded cells from code 32), loaded on first need.
void SetDrawFont(c_Font* font);
// xAlign / yAlign: 0 puts the left / top edge at the point, 0.5 centres,
// 1 puts the right / bottom edge there.
void DrawTextAt(const String& text, int32_t x, int32_t y, float xAlign = 0, float yAlign = 0);
void DrawTextLines(Array<String> lines, int32_t x, int32_t y, float xAlign = 0,
                   float yAlign = 0);
