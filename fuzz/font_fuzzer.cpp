// Font descriptions (key=value lines naming page images and glyphs) through
// the framework's loader, with a real page image beside the description. The
// loader always returns a font; every glyph in it must be reachable by its
// code and stay within 16 bits, and measuring any text must be safe.
#include <stb_image_write.h>

#include <cstdlib>
#include <vector>

#include "framework/drawing.h"
#include "framework/font.h"
#include "fuzz/support/fuzz_host.h"
#include "graphics/graphics.h"

namespace {

void WritePage(const std::string& path) {
  const unsigned char pixels[4 * 4 * 4] = {255, 255, 255, 255};
  if (!stbi_write_png(path.c_str(), 4, 4, 4, pixels, 16)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::StartFuzzHost();
  InstallGraphicsDevice(GcNew<gxtkGraphics>());  // no window: surfaces keep their pixels
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool pageWritten = false;
  if (!pageWritten) {
    WritePage(fuzzhost::Folder() + "/page.png");
    pageWritten = true;
  }
  std::string path = fuzzhost::WriteInput("font.txt", data, size);
  c_Font* font = LoadFontDescription(String::FromUtf8(path));
  if (!font) std::abort();
  if (font->pageCount != font->pages.Length()) std::abort();
  // The description's own bytes as text: the codes it is likely to name.
  std::vector<uint16_t> units(data, data + size);
  font->MeasureText(String::FromUnits(units.data(), static_cast<int32_t>(units.size())));
  for (int32_t code : {-1, 0, 32, 65, 65535, 65536}) {
    const c_Glyph* glyph = font->GlyphOf(code);
    if (glyph && (glyph->code != code || code < 0 || code > 65535)) std::abort();
  }
  fuzzhost::FinishInput();
  return 0;
}
