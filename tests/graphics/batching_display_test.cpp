// The renderer's GL backend and GL state, seen through the GL calls it issues
// (recorded and forwarded to Mesa): each batch kind's draw call, textures
// switched on and off around a batch, and the state changes that draw the
// batch first. What goes into a batch is tested without a display
// (batching_test.cpp).
#include <gtest/gtest.h>

#include "tests/graphics/support/graphics_fixture.h"

namespace {

class Batching : public testing::Test {
 protected:
  void SetUp() override {
    device = NewTestDevice();
    BeginTestFrame(device);
    gl.Reset();
  }
  void TearDown() override { device->FinishFrame(); }

  // A surface with a live texture of the given size.
  gxtkSurface* Surface(int32_t w, int32_t h) { return device->NewSurface(w, h); }

  GlRecorder gl;
  gxtkGraphics* device = nullptr;
};

// ---- [SECTION] The GL backend: one GL call per draw of the batch

TEST_F(Batching, EachKindIsDrawnWithItsGlCall) {
  struct Case {
    const char* name;
    void (*draw)(gxtkGraphics* device);
    const char* calls;
  };
  const Case cases[] = {
      {"points", [](gxtkGraphics* g) { for (int i = 0; i < 3; ++i) g->PlotPoint(i, 1); },
       "POINTS 0+3"},
      {"lines", [](gxtkGraphics* g) { g->PlotLine(0, 0, 9, 9); g->PlotLine(9, 0, 0, 9); },
       "LINES 0+4"},
      {"triangles",
       [](gxtkGraphics* g) {
         Array<float> v = Array<float>::NewArray(6);
         for (int32_t i = 0; i < 6; ++i) v[i] = static_cast<float>(i * 3);
         g->FillPolygon(v);
       },
       "TRIANGLES 0+3"},
      {"quads", [](gxtkGraphics* g) { g->FillRectangle(0, 0, 4, 4); g->FillRectangle(8, 8, 4, 4); },
       "TRIANGLES indexed 12"},
      {"fans", [](gxtkGraphics* g) { g->FillEllipse(0, 0, 12, 12); g->FillEllipse(20, 0, 12, 12); },
       "TRIANGLE_FAN 0+12 TRIANGLE_FAN 12+12"},
  };
  for (const Case& k : cases) {
    gl.Reset();
    k.draw(device);
    device->FinishFrame();
    EXPECT_EQ(gl.DrawSummary(), k.calls) << k.name;
  }
}

TEST_F(Batching, ATexturedBatchIsDrawnWithItsTextureOnlyWhileItDraws) {
  gxtkSurface* one = Surface(8, 8);
  gl.Reset();
  device->BlitSurface(one, 0, 0);
  device->FillRectangle(0, 0, 4, 4);
  device->FinishFrame();
  ASSERT_EQ(gl.draws.size(), 2u);
  EXPECT_EQ(gl.draws[0].texture, one->textureName);
  EXPECT_EQ(gl.draws[1].texture, 0u) << "texturing is switched off after a textured batch";
}

TEST_F(Batching, SurfaceQuadsWithoutAContextAreStillWritten) {
  // Before the host has made a context no texture can exist; drawing must
  // neither loop nor touch GL textures.
  gxtkSurface* surface = GcNew<gxtkSurface>();
  surface->width = surface->height = 8;
  int32_t serial = glContextSerial;
  glContextSerial = 0;
  device->BlitSurface(surface, 1, 2);
  device->BlitSurfaceRegion(surface, 1, 2, 0, 0, 4, 4);
  glContextSerial = serial;
  EXPECT_EQ(device->batchCount, 8);
  EXPECT_EQ(surface->contextSerial, -1);
  EXPECT_TRUE(gl.texImages.empty());
  device->batchCount = 0;  // nothing to draw with
}

// ---- [SECTION] What draws the batch, and what drops it

TEST_F(Batching, BlendChangesDrawThePendingBatchFirst) {
  device->FillRectangle(0, 0, 4, 4);
  device->ChangeBlend(1);
  ASSERT_EQ(gl.draws.size(), 1u);
  ASSERT_EQ(gl.blends.size(), 1u);
  EXPECT_EQ(gl.blends[0], std::make_pair(GLenum(GL_ONE), GLenum(GL_ONE)));
  device->ChangeBlend(2);  // nothing pending: no draw; any mode but 1 is alpha blending
  EXPECT_EQ(gl.draws.size(), 1u);
  EXPECT_EQ(gl.blends[1], std::make_pair(GLenum(GL_ONE), GLenum(GL_ONE_MINUS_SRC_ALPHA)));
}

TEST_F(Batching, ClipChangesDrawThePendingBatchFirst) {
  device->FillRectangle(0, 0, 4, 4);
  device->ChangeClip(10, 20, 30, 40);
  ASSERT_EQ(gl.draws.size(), 1u);
  ASSERT_EQ(gl.scissors.size(), 1u);
  // Top-left origin in, bottom-left out: 480 - 20 - 40 = 420.
  EXPECT_EQ(gl.scissors[0], (std::vector<GLint>{10, 420, 30, 40}));
  EXPECT_EQ(gl.toggles.back(), std::make_pair(GLenum(GL_SCISSOR_TEST), true));

  device->ChangeClip(0, 0, 240, 480);  // the full view switches the test off
  EXPECT_EQ(gl.scissors.size(), 1u);
  EXPECT_EQ(gl.toggles.back(), std::make_pair(GLenum(GL_SCISSOR_TEST), false));
  device->ChangeClip(0, 0, 240, 479);
  EXPECT_EQ(gl.scissors.back(), (std::vector<GLint>{0, 1, 240, 479}));
}

TEST_F(Batching, ClearViewDropsUnflushedVertices) {
  device->FillRectangle(0, 0, 4, 4);
  device->FillRectangle(8, 8, 4, 4);
  device->ClearView(0, 0, 0);
  EXPECT_EQ(device->batchCount, 0);
  device->FinishFrame();
  EXPECT_TRUE(gl.draws.empty()) << gl.DrawSummary();
  EXPECT_EQ(gl.clears, 1);
}

TEST_F(Batching, CaptureDrawsThePendingBatch) {
  Array<int32_t> pixels = Array<int32_t>::NewArray(4);
  device->FillRectangle(0, 0, 2, 2);
  device->CapturePixels(pixels, 0, 0, 2, 2, 0, 2);
  EXPECT_EQ(gl.draws.size(), 1u);
  EXPECT_EQ(pixels[0], static_cast<int32_t>(0xffffffff));
}

// (Negative sizes are fatal errors: tests/graphics/pixel_ranges_test.cpp.)
TEST_F(Batching, EmptyCaptureReadsNothing) {
  Array<int32_t> pixels = Array<int32_t>::NewArray(4);
  for (int32_t i = 0; i < 4; ++i) pixels[i] = 42;
  const int32_t sizes[][2] = {{0, 2}, {2, 0}, {0, 0}};
  for (const auto& size : sizes) device->CapturePixels(pixels, 0, 0, size[0], size[1], 4, 2);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(pixels[i], 42);
}

}  // namespace
