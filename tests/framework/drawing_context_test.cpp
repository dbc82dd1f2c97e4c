// The drawing context without a display: matrix composition and the matrix
// stack on the context itself, and, through a recording device, what reaches
// the device and when (the lazy matrix, colour unpacking, clip truncation,
// whole-surface versus region blits).
#include <cmath>

#include "drawing_test_support.h"

namespace {

using drawtest::RecordingGraphics;

// Drives the drawing functions against a recording device, so a test can check both the values
// kept in drawContext and the calls passed on. SetUp starts the host, installs a fresh device and
// fixes the surface at 240 x 480; BeginRender then resets the draw state and empties the call
// list, leaving what the test itself causes. Matrix functions change the context alone, and the
// device hears of the result at the next draw, so tests look for "matrix" entries after drawing.
// drawContext and renderDevice are shared globals; while renderDevice is null, drawing calls
// change nothing but the context.
class DrawingContext : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::StartHost(false);
    device = GcNew<RecordingGraphics>();
    // The static GlobalRef keeps the device reachable while a test runs collections; the plain
    // pointer beside it would not.
    keep = device;
    InstallGraphicsDevice(device);
    deviceWidth = 240;
    deviceHeight = 480;
  }
  void TearDown() override { renderDevice = nullptr; }

  // Begins a render and forgets the calls the reset made.
  void BeginRender() {
    // The reset sends colour, alpha, blend and clip, so the list has to be cleared after it. The
    // matrix stays dirty, and the first draw still sends one.
    ResetDrawState();
    device->calls.clear();
  }

  // Where the context's matrix sends (x, y).
  static std::pair<float, float> Map(float x, float y) {
    const c_GraphicsContext* g = drawContext;
    // (a, b) is where the x axis goes, (c, d) the y axis, and (tx, ty) the offset.
    return {g->a * x + g->c * y + g->tx, g->b * x + g->d * y + g->ty};
  }

  // An image over a fresh w x h surface, split into count frames.
  c_Image* StripImage(int32_t w, int32_t h, int32_t count, int32_t flags) {
    gxtkSurface* surface = device->NewSurface(w, h);
    return GcNew<c_Image>()->InitStrip(surface, count, flags);
  }

  RecordingGraphics* device = nullptr;
  static GlobalRef<RecordingGraphics> keep;
};
GlobalRef<RecordingGraphics> DrawingContext::keep;

// ---- [SECTION] Matrix on the context

TEST_F(DrawingContext, TranslateAndScaleComposeInCallOrder) {
  // The later call acts on the point first. Translate then scale gives 1 * 2 + 10 = 12 and 1 * 2 +
  // 20 = 22; scale then translate gives (1 + 10) * 2 = 22 and (1 + 20) * 2 = 42.
  struct Case {
    bool translateFirst;
    float x, y;
  } cases[] = {{true, 12, 22}, {false, 22, 42}};
  for (const Case& c : cases) {
    BeginRender();
    if (c.translateFirst) {
      TranslateDraw(10, 20);
      ScaleDraw(2, 2);
    } else {
      ScaleDraw(2, 2);
      TranslateDraw(10, 20);
    }
    auto p = Map(1, 1);
    EXPECT_FLOAT_EQ(p.first, c.x) << c.translateFirst;
    EXPECT_FLOAT_EQ(p.second, c.y) << c.translateFirst;
    EXPECT_EQ(drawContext->isTransformed, 1);
  }
}

TEST_F(DrawingContext, RotateNinetyTurnsTheXAxisUpTheScreen) {
  BeginRender();
  RotateDraw(90);
  auto p = Map(1, 0);
  EXPECT_NEAR(p.first, 0, 1e-6);
  EXPECT_NEAR(p.second, -1, 1e-6);
}

TEST_F(DrawingContext, IsTransformedOnlyForExactIdentity) {
  BeginRender();
  EXPECT_EQ(drawContext->isTransformed, 0);
  TranslateDraw(0.5f, 0);
  EXPECT_EQ(drawContext->isTransformed, 1);
  // 0.5 is exact in binary, so the offset returns to exactly 0 and the flag clears. The flag has
  // no tolerance: 1e-30 below still counts as a transform.
  TranslateDraw(-0.5f, 0);
  EXPECT_EQ(drawContext->isTransformed, 0);
  SetDrawMatrix(1, 0, 0, 1, 0, 1e-30f);
  EXPECT_EQ(drawContext->isTransformed, 1);
}

TEST_F(DrawingContext, ArrayFormsMatchTheSixArgumentForms) {
  BeginRender();
  Array<float> m = Array<float>::NewArray(6);
  float values[] = {2, 0, 0, 3, 5, 7};
  for (int i = 0; i < 6; ++i) m[i] = values[i];
  SetDrawMatrix(m);
  // The second offset passes through the first matrix: 2 * 5 + 5 = 15 and 3 * 7 + 7 = 28.
  MultiplyDrawMatrix(m);  // (2,0,0,3,5,7) twice: scale 4 x 9, offset (15, 28)
  auto p = Map(1, 1);
  EXPECT_FLOAT_EQ(p.first, 4 + 15);
  EXPECT_FLOAT_EQ(p.second, 9 + 28);
  // Too short to be a matrix: nothing changes.
  SetDrawMatrix(Array<float>::NewArray(5));
  EXPECT_FLOAT_EQ(drawContext->a, 4);
}

TEST_F(DrawingContext, ThirtyThreeNestedSavesDoubleTheStackAndRestoreExactly) {
  BeginRender();
  const Array<float> initial = drawContext->matrixStack;
  EXPECT_EQ(initial.Length(), 192);
  for (int level = 0; level < 33; ++level) {
    SaveDrawMatrix();
    TranslateDraw(1.25f, -3);
    RotateDraw(7.5f * level);
    ScaleDraw(1.01f, 0.99f);
  }
  // 192 floats hold 32 saves of six; the 33rd needs 198, so the stack doubles. matrixDepth counts
  // floats, not levels.
  EXPECT_EQ(drawContext->matrixStack.Length(), 384);
  EXPECT_EQ(drawContext->matrixDepth, 33 * 6);
  // Restoring copies saved values back instead of undoing each step, so the checks below can ask
  // for exact equality despite the rotations.
  for (int level = 32; level >= 0; --level) RestoreDrawMatrix();
  const c_GraphicsContext* g = drawContext;
  EXPECT_EQ(g->matrixDepth, 0);
  EXPECT_EQ(g->a, 1);
  EXPECT_EQ(g->b, 0);
  EXPECT_EQ(g->c, 0);
  EXPECT_EQ(g->d, 1);
  EXPECT_EQ(g->tx, 0);
  EXPECT_EQ(g->ty, 0);
  EXPECT_EQ(g->isTransformed, 0);
  // Unbalanced restores leave the matrix alone.
  TranslateDraw(3, 4);
  // The depth is already 0, so there is nothing to pop and the translation stays.
  RestoreDrawMatrix();
  EXPECT_EQ(drawContext->tx, 3);
}

TEST_F(DrawingContext, NestedRestoreReturnsEachSavedLevel) {
  BeginRender();
  TranslateDraw(10, 0);
  SaveDrawMatrix();
  ScaleDraw(3, 3);
  SaveDrawMatrix();
  RotateDraw(45);
  RestoreDrawMatrix();
  EXPECT_EQ(drawContext->a, 3);
  EXPECT_EQ(drawContext->tx, 10);
  RestoreDrawMatrix();
  EXPECT_EQ(drawContext->a, 1);
  EXPECT_EQ(drawContext->tx, 10);
}

// ---- [SECTION] What reaches the device

TEST_F(DrawingContext, ResetSendsDefaultsAndLeavesTheMatrixForTheFirstDraw) {
  SetDrawColor(10, 20, 30);
  TranslateDraw(5, 5);
  SaveDrawMatrix();
  device->calls.clear();
  ResetDrawState();
  EXPECT_EQ(renderDevice.get(), device);
  EXPECT_EQ(drawContext->matrixDepth, 0);
  EXPECT_EQ(drawContext->matrixDirty, 1);
  ASSERT_EQ(device->calls.size(), 4u);
  EXPECT_EQ(device->calls[0].op, "color");
  EXPECT_EQ(device->calls[0].args, (std::vector<float>{255, 255, 255}));
  EXPECT_EQ(device->calls[1].op, "alpha");
  EXPECT_EQ(device->calls[1].args, std::vector<float>{1});
  EXPECT_EQ(device->calls[2].op, "blend");
  EXPECT_EQ(device->calls[2].args, std::vector<float>{0});
  EXPECT_EQ(device->calls[3].op, "clip");
  EXPECT_EQ(device->calls[3].args, (std::vector<float>{0, 0, 240, 480}));

  // The first draw sends the matrix even though it is the identity, and clears the dirty flag; the
  // second finds it clear and sends no other matrix.
  DrawLineSegment(0, 0, 1, 1);
  DrawLineSegment(1, 1, 2, 2);
  auto matrices = device->Named("matrix");
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0].args, (std::vector<float>{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(drawContext->matrixDirty, 0);
}

TEST_F(DrawingContext, ManyMatrixChangesBetweenDrawsCostOneDeviceUpdate) {
  BeginRender();
  for (int i = 0; i < 10; ++i) {
    TranslateDraw(1, 2);
    SaveDrawMatrix();
    ScaleDraw(2, 2);
    RestoreDrawMatrix();
  }
  EXPECT_TRUE(device->Named("matrix").empty());
  DrawLineSegment(0, 0, 1, 0);
  auto matrices = device->Named("matrix");
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0].args, (std::vector<float>{1, 0, 0, 1, 10, 20}));
}

TEST_F(DrawingContext, PackedColoursUnpackIntoChannels) {
  // The number is cut to an integer and its low 24 bits are split into red, green and blue. 2.9
  // becomes 2, all of it blue; 2^32 + 0x123456 does not fit 32 bits and keeps its low part.
  struct Case {
    double packed;
    float r, g, b;
  } cases[] = {
      {255.0 * 65536 + 128 * 256, 255, 128, 0},
      {2.9, 0, 0, 2},
      {16777215.0, 255, 255, 255},  // white must survive the packed form
      {-1.0, 255, 255, 255},        // all 32 bits set
      {4294967296.0 + 0x123456, 0x12, 0x34, 0x56},
  };
  BeginRender();
  for (const Case& c : cases) {
    device->calls.clear();
    SetDrawColor(c.packed);
    EXPECT_EQ(drawContext->red, c.r) << c.packed;
    EXPECT_EQ(drawContext->green, c.g) << c.packed;
    EXPECT_EQ(drawContext->blue, c.b) << c.packed;
    ASSERT_EQ(device->calls.size(), 1u);
    EXPECT_EQ(device->calls[0].args, (std::vector<float>{c.r, c.g, c.b})) << c.packed;
  }
}

TEST_F(DrawingContext, ClipKeepsFloatsAndSendsTruncatedIntegers) {
  BeginRender();
  SetClipRect(0.9f, 0, 640.7f, 480);
  EXPECT_FLOAT_EQ(drawContext->clipX, 0.9f);
  EXPECT_FLOAT_EQ(drawContext->clipWidth, 640.7f);
  ASSERT_EQ(device->calls.size(), 1u);
  // x and width are cut separately: 0.9 gives 0 and 640.7 gives 640, where cutting the right edge
  // at 641.6 would give 641. The cut goes towards zero, so -1.5 below becomes -1, not -2.
  EXPECT_EQ(device->calls[0].args, (std::vector<float>{0, 0, 640, 480}));
  device->calls.clear();
  SetClipRect(-1.5f, 2.5f, 3.99f, 4);
  EXPECT_EQ(device->calls[0].args, (std::vector<float>{-1, 2, 3, 4}));
}

TEST_F(DrawingContext, WholeSurfaceFramesUseTheWholeSurfaceBlit) {
  c_Image* whole = StripImage(32, 16, 1, 0);
  c_Image* strip = StripImage(64, 16, 2, ImageFlagCenter);
  BeginRender();
  DrawImageAt(whole, 5, 6);
  DrawImageAt(strip, 50, 60, 1);
  ASSERT_EQ(device->Named("blit").size(), 1u);
  EXPECT_EQ(device->Named("blit")[0].args, (std::vector<float>{5, 6}));
  EXPECT_EQ(device->Named("blit")[0].surface, whole->surface.get());
  auto regions = device->Named("region");
  ASSERT_EQ(regions.size(), 1u);
  // Handle (16, 8) subtracted; frame 1 starts at x 32.
  EXPECT_EQ(regions[0].args, (std::vector<float>{34, 52, 32, 0, 32, 16}));
}

TEST_F(DrawingContext, RegionDrawingOffsetsByTheFrameAndNeverUsesTheWholeSurface) {
  c_Image* whole = StripImage(32, 16, 1, 0);
  c_Image* strip = StripImage(64, 16, 2, 0);
  BeginRender();
  DrawImageRegion(whole, 1, 2, 3, 4, 5, 6);
  // Frame 1 starts 32 pixels across, so source x 3 becomes 35. The one-frame image above also
  // takes the region call, since just a part of it is drawn.
  DrawImageRegion(strip, 1, 2, 3, 4, 5, 6, 1);
  auto regions = device->Named("region");
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].args, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(regions[1].args, (std::vector<float>{1, 2, 35, 4, 5, 6}));
  EXPECT_TRUE(device->Named("blit").empty());
}

TEST_F(DrawingContext, RotScaledTurnsAboutTheHandleAndRestoresTheMatrix) {
  c_Image* image = StripImage(20, 10, 1, ImageFlagCenter);
  BeginRender();
  TranslateDraw(3, 4);
  DrawImageRotScaled(image, 100, 50, 90, 2, 1);
  auto matrices = device->Named("matrix");
  ASSERT_EQ(matrices.size(), 1u);
  // Translate(3,4) . Translate(100,50) . Rotate(90) . Scale(2,1) . Translate(-10,-5):
  // the handle (10, 5) lands on (103, 54).
  const std::vector<float>& m = matrices[0].args;
  // The matrix works out at about (0, -2, 1, 0, 98, 74): 0 * 10 + 1 * 5 + 98 = 103 and -2 * 10 + 0
  // * 5 + 74 = 54.
  EXPECT_NEAR(m[0] * 10 + m[2] * 5 + m[4], 103, 1e-4);
  EXPECT_NEAR(m[1] * 10 + m[3] * 5 + m[5], 54, 1e-4);
  // Frame x axis (scaled by 2) points up the screen after a 90-degree turn.
  EXPECT_NEAR(m[0], 0, 1e-6);
  EXPECT_NEAR(m[1], -2, 1e-6);
  auto blits = device->Named("blit");
  ASSERT_EQ(blits.size(), 1u);
  // The handle is already part of the matrix, so the blit goes to (0, 0); subtracting it again
  // would shift the frame twice.
  EXPECT_EQ(blits[0].args, (std::vector<float>{0, 0}));
  EXPECT_EQ(drawContext->tx, 3);
  EXPECT_EQ(drawContext->ty, 4);
  EXPECT_EQ(drawContext->matrixDepth, 0);
  // The context is back at (3, 4) but the device still holds the turned matrix, so the next draw
  // has to send it again.
  EXPECT_EQ(drawContext->matrixDirty, 1);

  DrawImageRegionRotScaled(image, 0, 0, 1, 2, 3, 4, 0, 1, 1);
  auto regions = device->Named("region");
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].args, (std::vector<float>{0, 0, 1, 2, 3, 4}));
}

TEST_F(DrawingContext, MissingFramesAndImagesDrawNothing) {
  c_Image* image = StripImage(20, 10, 2, 0);
  BeginRender();
  DrawImageAt(image, 0, 0, 2);
  DrawImageAt(image, 0, 0, -1);
  DrawImageAt(nullptr, 0, 0);
  // A bad frame number sends not even a matrix and leaves no saved level behind.
  DrawImageRotScaled(image, 0, 0, 0, 1, 1, 5);
  EXPECT_TRUE(device->calls.empty());
  EXPECT_EQ(drawContext->matrixDepth, 0);
}

TEST_F(DrawingContext, OutsideARenderOnlyTheContextChanges) {
  renderDevice = nullptr;
  device->calls.clear();
  SetDrawColor(1, 2, 3);
  SetDrawAlpha(0.5f);
  SetClipRect(1, 2, 3, 4);
  ClearScreen(0, 0, 0);
  DrawLineSegment(0, 0, 1, 1);
  TranslateDraw(1, 1);
  EXPECT_TRUE(device->calls.empty());
  EXPECT_EQ(drawContext->red, 1);
  EXPECT_EQ(drawContext->alpha, 0.5f);
  EXPECT_EQ(drawContext->tx, 1);
}

TEST_F(DrawingContext, ContextSurvivesCollectionWithItsStackAndFonts) {
  BeginRender();
  // 40 saves need 240 floats, more than the first 192, so the array that has to stay alive is the
  // doubled one.
  for (int i = 0; i < 40; ++i) SaveDrawMatrix();  // a grown stack
  drawContext->currentFont = GcNew<c_Font>();
  twtest::FullCycles();
  twtest::Churn<c_Frame>(2000);
  EXPECT_EQ(drawContext->matrixStack.Length(), 384);
  EXPECT_EQ(drawContext->currentFont->glyphs->ValueOf(65), nullptr);
  for (int i = 0; i < 40; ++i) RestoreDrawMatrix();
  EXPECT_EQ(drawContext->matrixDepth, 0);
}

}  // namespace
