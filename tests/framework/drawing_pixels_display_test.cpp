// Pixels on a real window (Mesa under Xvfb): image frames and text drawn
// through the drawing API land where they should with exactly the texels of
// the files they came from, read back with the device's CapturePixels.
#include <functional>

#include "drawing_test_support.h"
#include "tests/support/host/game_window.h"

namespace {

using drawtest::ImageFolder;

// Opaque test texels, distinct per position and never black.
uint32_t Texel(int x, int y) {
  return 0xff000000u | ((40 + x * 3) & 255) << 16 | ((40 + y * 3) & 255) << 8 |
         ((x * 7 + y * 11) & 255);
}

// Glyph cell k of a font: its own red, green and blue by column and row.
uint32_t GlyphTexel(int cell, int x, int y) {
  return 0xff000000u | (60 + cell * 40) << 16 | (20 + x * 25) << 8 | (20 + y * 20);
}

class DrawingPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drawtest::StartHost(true);
    currentGlfwHost->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
    device = GcNew<gxtkGraphics>();
  }

  void SetUp() override {
    InstallGraphicsDevice(device);
    RefreshDeviceSize();
    width = deviceWidth;
    height = deviceHeight;
    ASSERT_GT(width, 0);
  }

  // One frame: clear to black, draw, read back the whole window (RGB only).
  std::vector<uint32_t> Render(const std::function<void()>& draw) {
    device->StartFrame();
    ResetDrawState();
    ClearScreen(0, 0, 0);
    draw();
    Array<int32_t> pixels = Array<int32_t>::NewArray(width * height);
    device->CapturePixels(pixels, 0, 0, width, height, 0, width);
    device->FinishFrame();
    renderDevice = nullptr;
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (int32_t i = 0; i < width * height; ++i) out[i] = static_cast<uint32_t>(pixels[i]) & 0xffffff;
    return out;
  }

  // Compares a window rectangle against expected(x, y) (RGB); reports the
  // first few differences.
  void ExpectRegion(const std::vector<uint32_t>& shot, int x0, int y0, int x1, int y1,
                    const std::function<uint32_t(int, int)>& expected) {
    int bad = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        uint32_t want = expected(x, y) & 0xffffff;
        uint32_t got = shot[static_cast<size_t>(y) * width + x];
        if (got != want && ++bad <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                        << ", expected " << want;
        }
      }
    }
    EXPECT_EQ(bad, 0);
  }

  static gxtkGraphics* device;
  int32_t width = 0, height = 0;
  ImageFolder folder;
};
gxtkGraphics* DrawingPixels::device = nullptr;
GlobalRef<gxtkGraphics> keepDevice;

TEST_F(DrawingPixels, GridFrameLandsWithItsOwnTexels) {
  keepDevice = device;
  c_Image* sheet = LoadImageGrid(folder.WritePng("sheet.png", 64, 32, Texel), 16, 16, 8, 0);
  ASSERT_NE(sheet, nullptr);
  auto shot = Render([&] { DrawImageAt(sheet, 30, 40, 5); });  // frame 5 is at (16, 16)
  ExpectRegion(shot, 20, 30, 60, 70, [](int x, int y) -> uint32_t {
    bool inside = x >= 30 && x < 46 && y >= 40 && y < 56;
    return inside ? Texel(16 + x - 30, 16 + y - 40) : 0;
  });
}

TEST_F(DrawingPixels, UnturnedRotScaledDrawsWhatDrawImageAtDraws) {
  c_Image* sheet =
      LoadImageGrid(folder.WritePng("turn.png", 48, 24, Texel), 12, 12, 8, ImageFlagCenter);
  ASSERT_NE(sheet, nullptr);
  auto plain = Render([&] {
    TranslateDraw(3, 5);
    DrawImageAt(sheet, 100, 200, 6);
  });
  auto turned = Render([&] {
    TranslateDraw(3, 5);
    DrawImageRotScaled(sheet, 100, 200, 0, 1, 1, 6);
  });
  // Frame 6 is at (24, 12); its handle (6, 6) lands on (103, 205).
  ExpectRegion(plain, 90, 190, 120, 220, [](int x, int y) -> uint32_t {
    bool inside = x >= 97 && x < 109 && y >= 199 && y < 211;
    return inside ? Texel(24 + x - 97, 12 + y - 199) : 0;
  });
  EXPECT_TRUE(plain == turned);
}

TEST_F(DrawingPixels, QuarterTurnCarriesTheFramesXAxisUpTheScreen) {
  c_Image* image = LoadImageStrip(folder.WritePng("quarter.png", 8, 4, Texel), 1, 0);
  ASSERT_NE(image, nullptr);
  auto shot = Render([&] { DrawImageRotScaled(image, 100, 100, 90, 1, 1); });
  // Frame pixel (u, v) covers screen x 100 + v, y 99 - u.
  ExpectRegion(shot, 90, 85, 115, 110, [](int x, int y) -> uint32_t {
    int u = 99 - y, v = x - 100;
    bool inside = u >= 0 && u < 8 && v >= 0 && v < 4;
    return inside ? Texel(u, v) : 0;
  });
}

TEST_F(DrawingPixels, TextShowsTheGlyphPixelsAtThePen) {
  // Five 7 x 9 cells for 'A'..'E'.
  String path = folder.WritePng("font.png", 35, 9, [](int x, int y) {
    return GlyphTexel(x / 7, x % 7, y);
  });
  c_Font* font = LoadFontStrip(path, 'A', 5, false);
  ASSERT_NE(font, nullptr);
  auto shot = Render([&] {
    SetDrawFont(font);
    DrawTextAt(String("AB CDE"), 100, 50, 0.5f, 0);  // 35 pixels wide: pen at 82
  });
  ExpectRegion(shot, 70, 45, 130, 65, [](int x, int y) -> uint32_t {
    bool inside = x >= 82 && x < 117 && y >= 50 && y < 59;
    return inside ? GlyphTexel((x - 82) / 7, (x - 82) % 7, y - 50) : 0;
  });
}

TEST_F(DrawingPixels, PaddedGlyphLinesLeaveTheirBordersBehind) {
  // Three 9 x 11 cells, each a 7 x 9 glyph inside a pure blue border that
  // must never reach the screen.
  String path = folder.WritePng("padded.png", 27, 11, [](int x, int y) {
    int cx = x % 9;
    bool border = cx == 0 || cx == 8 || y == 0 || y == 10;
    return border ? 0xff0000ffu : GlyphTexel(x / 9, cx - 1, y - 1);
  });
  c_Font* font = LoadFontStrip(path, 'a', 3, true);
  ASSERT_NE(font, nullptr);
  Array<String> lines = Array<String>::NewArray(2);
  lines[0] = String("ab");
  lines[1] = String("c");
  auto shot = Render([&] {
    SetDrawFont(font);
    DrawTextLines(lines, 20, 300, 0, 1);  // two 9-pixel lines ending at 300
  });
  ExpectRegion(shot, 10, 270, 50, 310, [](int x, int y) -> uint32_t {
    if (y >= 282 && y < 291 && x >= 20 && x < 34)
      return GlyphTexel((x - 20) / 7, (x - 20) % 7, y - 282);
    if (y >= 291 && y < 300 && x >= 20 && x < 27) return GlyphTexel(2, x - 20, y - 291);
    return 0;
  });
}

}  // namespace
