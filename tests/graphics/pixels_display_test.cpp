// What the renderer puts on real pixels (Mesa under Xvfb), read back with
// CapturePixels.
#include <gtest/gtest.h>

#include <vector>

#include "tests/graphics/support/graphics_fixture.h"

namespace {

// Pixels are compared as whole ARGB words, alpha in the top byte, so both constants are opaque.
// White is also what a fill leaves in the tests that set no colour first.
constexpr uint32_t Black = 0xff000000u;
constexpr uint32_t White = 0xffffffffu;

// SetUp opens a frame cleared to black, the test draws into it, and the first At() captures the
// whole view. Later At() calls read that same copy, so a test has to finish drawing before its
// first check, or call Refresh() to see what it drew since.
class Pixels : public testing::Test {
 protected:
  void SetUp() override {
    device = NewTestDevice();
    BeginTestFrame(device);
    device->ClearView(0, 0, 0);
  }
  void TearDown() override { device->FinishFrame(); }

  // The view is stored row by row, so pixel (x, y) is value y * ViewWidth() + x. The index is not
  // checked: x and y must lie inside the view.
  uint32_t At(int x, int y) {
    if (view.empty()) view = CaptureView(device);
    return view[static_cast<size_t>(y) * device->ViewWidth() + x];
  }
  // Captures again at the next At().
  void Refresh() { view.clear(); }

  gxtkGraphics* device = nullptr;
  // Empty means not captured yet; At() fills it on demand.
  std::vector<uint32_t> view;
};

// Channel of an ARGB value: 24 alpha, 16 red, 8 green, 0 blue.
int Channel(uint32_t argb, int shift) { return static_cast<int>(argb >> shift & 255); }

TEST_F(Pixels, FilledRectangleCoversExactlyItsPixels) {
  // Covers x 10..39 and y 20..59: the far edges, 10 + 30 and 20 + 40, are exclusive. The black
  // checks each lie one pixel outside a different side.
  device->FillRectangle(10, 20, 30, 40);
  EXPECT_EQ(At(10, 20), White);
  EXPECT_EQ(At(39, 59), White);
  EXPECT_EQ(At(25, 40), White);
  EXPECT_EQ(At(9, 20), Black);
  EXPECT_EQ(At(10, 19), Black);
  EXPECT_EQ(At(40, 59), Black);
  EXPECT_EQ(At(39, 60), Black);
}

TEST_F(Pixels, TranslatedAndScaledRectangleLandsWhereTheMatrixSays) {
  // Scale 2, then shift: x = 2 * 5 + 100 = 110 and y = 2 * 5 + 200 = 210, with the size doubled to
  // 20 x 20.
  device->ChangeMatrix(2, 0, 0, 2, 100, 200);
  device->FillRectangle(5, 5, 10, 10);  // covers 110..129 x 210..229
  EXPECT_EQ(At(110, 210), White);
  EXPECT_EQ(At(129, 229), White);
  EXPECT_EQ(At(109, 210), Black);
  EXPECT_EQ(At(130, 229), Black);
}

TEST_F(Pixels, PointsAndLinesHitPixelCentres) {
  device->PlotPoint(5, 6);
  // Rows 29 and 31 must stay black, so the line is one pixel thick. Its end at x = 20 is left
  // unchecked.
  device->PlotLine(10, 30, 20, 30);
  EXPECT_EQ(At(5, 6), White);
  EXPECT_EQ(At(4, 6), Black);
  EXPECT_EQ(At(5, 5), Black);
  EXPECT_EQ(At(12, 30), White);
  EXPECT_EQ(At(19, 30), White);
  EXPECT_EQ(At(15, 29), Black);
  EXPECT_EQ(At(15, 31), Black);
}

TEST_F(Pixels, EllipseFillsItsInsideOnly) {
  // The arguments are a bounding box: centre (120, 110), radii 20 and 10. Pixel (101, 110) is just
  // inside the left tip, while (138, 118) is in the box but outside the curve.
  device->FillEllipse(100, 100, 40, 20);
  EXPECT_EQ(At(120, 110), White);
  EXPECT_EQ(At(101, 110), White);
  EXPECT_EQ(At(101, 101), Black);  // corner of the bounding box
  EXPECT_EQ(At(138, 118), Black);
}

TEST_F(Pixels, AlphaBlendingUsesPremultipliedColour) {
  device->ClearView(0, 0, 255);
  device->ChangeColor(255, 0, 0);
  device->ChangeAlpha(0.5f);
  device->FillRectangle(0, 0, 10, 10);
  uint32_t p = At(5, 5);
  // src (127, 0, 0, 127) + dst (0, 0, 255, 255) * (1 - 127/255)
  EXPECT_NEAR(Channel(p, 16), 127, 1);
  EXPECT_EQ(Channel(p, 8), 0);
  // The blue left from the background is 255 - 127 = 128; the tolerance of 1 allows for rounding.
  EXPECT_NEAR(Channel(p, 0), 128, 1);
  EXPECT_EQ(Channel(p, 24), 255);
}

TEST_F(Pixels, AdditiveBlendingAddsAndModeTwoIsAlphaBlending) {
  device->ClearView(100, 50, 0);
  device->ChangeBlend(1);
  device->ChangeColor(100, 100, 100);
  device->FillRectangle(0, 0, 10, 10);
  device->ChangeBlend(2);
  device->ChangeAlpha(0.0f);  // alpha blending of a fully transparent colour: no change
  device->FillRectangle(20, 0, 10, 10);
  // Each channel is a plain sum: 100 + 100, 50 + 100 and 0 + 100.
  EXPECT_EQ(At(5, 5), 0xffc89664u);  // (200, 150, 100)
  EXPECT_EQ(At(25, 5), 0xff643200u);
}

TEST_F(Pixels, ScissorLimitsDrawingAndClearing) {
  device->ChangeClip(50, 60, 20, 10);
  // The clear must obey the clip as drawing does, so only x 50..69 and y 60..69 turn white.
  device->ClearView(255, 255, 255);
  device->ChangeClip(100, 100, 5, 5);
  device->ChangeColor(255, 0, 0);
  device->FillRectangle(0, 0, 240, 480);
  device->ChangeClip(0, 0, 240, 480);
  EXPECT_EQ(At(50, 60), White);
  EXPECT_EQ(At(69, 69), White);
  EXPECT_EQ(At(49, 60), Black);
  EXPECT_EQ(At(70, 60), Black);
  EXPECT_EQ(At(50, 70), Black);
  EXPECT_EQ(At(50, 59), Black);
  EXPECT_EQ(At(100, 100), 0xffff0000u);
  EXPECT_EQ(At(104, 104), 0xffff0000u);
  EXPECT_EQ(At(105, 104), Black);
}

TEST_F(Pixels, TexturedQuadShowsItsTexelsInPlace) {
  gxtkSurface* surface = device->NewSurface(4, 4);
  Array<int32_t> argb = Array<int32_t>::NewArray(16);
  // Every texel differs, so a shifted or flipped quad fails: i = 9 is column 1, row 2, giving
  // 0xff102007. The constant blue of 7 sets even texel 0 apart from the black background.
  for (int32_t i = 0; i < 16; ++i)  // opaque, red = 16 * column, green = 16 * row
    argb[i] = static_cast<int32_t>(0xff000000u | (i % 4 * 16) << 16 | (i / 4 * 16) << 8 | 7);
  device->StorePixels(surface, argb, 0, 0, 4, 4, 0, 4);
  device->BlitSurface(surface, 100, 200);
  device->BlitSurfaceRegion(surface, 10, 10, 1, 2, 2, 2);  // texels (1..2, 2..3)
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(At(100 + col, 200 + row), static_cast<uint32_t>(argb[row * 4 + col]))
          << col << "," << row;
  EXPECT_EQ(At(104, 200), Black);
  EXPECT_EQ(At(100, 204), Black);
  // Source texel (1, 2) lands at (10, 10), and (2, 3) at (11, 11).
  EXPECT_EQ(At(10, 10), static_cast<uint32_t>(argb[2 * 4 + 1]));
  EXPECT_EQ(At(11, 11), static_cast<uint32_t>(argb[3 * 4 + 2]));
  EXPECT_EQ(At(12, 10), Black);
}

TEST_F(Pixels, HalfAlphaOrangeOnTransparentBlackGivesItsPremultipliedBytes) {
  // Ends the device's frame before the direct GL calls that follow, so TearDown's FinishFrame is
  // the second one in this test.
  device->FinishFrame();
  glClearColor(0, 0, 0, 0);  // a transparent target shows the source bytes unchanged
  glClear(GL_COLOR_BUFFER_BIT);
  device->ChangeColor(255, 128, 0);
  device->ChangeAlpha(0.5f);
  device->FillRectangle(0, 0, 4, 4);
  EXPECT_EQ(At(1, 1), 0x7f7f4000u);  // A 127, R 127, G 64, B 0
}

TEST_F(Pixels, CaptureHonoursOffsetAndPitch) {
  device->ChangeColor(0, 0, 255);
  device->FillRectangle(3, 4, 1, 1);  // one blue pixel at the top-right of a 2 x 2 capture
  Array<int32_t> pixels = Array<int32_t>::NewArray(13);
  for (int32_t i = 0; i < 13; ++i) pixels[i] = 42;
  // Row 0 goes to values 3..4 and row 1 to 3 + 5 = 8..9. The blue pixel (3, 4) is the second of
  // row 0, hence value 4; each remaining 42 proves that the gaps were not written.
  device->CapturePixels(pixels, 2, 4, 2, 2, 3, 5);
  const int32_t expected[13] = {42, 42, 42, int32_t(Black), int32_t(0xff0000ffu), 42, 42, 42,
                                int32_t(Black), int32_t(Black), 42, 42, 42};
  for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;
}

TEST_F(Pixels, CaptureRangesEndingAtTheArrayEdgesReadExactly) {
  device->ChangeColor(0, 0, 255);
  device->FillRectangle(3, 4, 1, 1);
  const int32_t blue = int32_t(0xff0000ffu), black = int32_t(Black);
  struct Case {
    const char* name;
    int32_t length, offset, pitch;
    std::vector<int32_t> expected;
  } cases[] = {
      // Rows at 3 and 8: the second ends at the array's last value.
      {"last row ends at the end", 10, 3, 5, {42, 42, 42, black, blue, 42, 42, 42, black, black}},
      // Rows at 2 and 0: a negative pitch stores bottom-up, down to value 0.
      {"negative pitch down to 0", 4, 2, -2, {black, black, black, blue}},
  };
  for (const Case& c : cases) {
    Array<int32_t> pixels = Array<int32_t>::NewArray(c.length);
    for (int32_t i = 0; i < c.length; ++i) pixels[i] = 42;
    // In the first case the last row ends at 3 + 5 + 2 = 10, the array's length. In the second,
    // row 0 fills values 2..3 and row 1 fills 0..1, so blue ends up last.
    device->CapturePixels(pixels, 2, 4, 2, 2, c.offset, c.pitch);
    EXPECT_EQ(std::vector<int32_t>(pixels.begin(), pixels.begin() + c.length), c.expected)
        << c.name;
  }
}

}  // namespace
