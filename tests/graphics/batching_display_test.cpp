// The renderer's batching, seen through the GL calls it issues (recorded and
// forwarded to Mesa), and the vertices it writes.
#include <cmath>
#include <cstring>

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

// ---- [SECTION] Full batches: a run of one primitive splits at 1024 vertices

struct FullCase {
  const char* name;
  int32_t primitives;
  GLenum mode;
  bool elements;
  GLsizei firstCount, secondCount;
};

class BatchFull : public Batching, public testing::WithParamInterface<FullCase> {};

TEST_P(BatchFull, SplitsIntoTwoDrawCalls) {
  const FullCase& k = GetParam();
  for (int32_t i = 0; i < k.primitives; ++i) {
    float x = static_cast<float>(i % 200);
    if (k.mode == GL_POINTS) device->PlotPoint(x, 10);
    if (k.mode == GL_LINES) device->PlotLine(x, 10, x, 20);
    if (k.elements) device->FillRectangle(x, 10, 2, 2);
  }
  ASSERT_EQ(gl.draws.size(), 1u) << "the full batch is drawn when the next primitive arrives";
  device->FinishFrame();
  ASSERT_EQ(gl.draws.size(), 2u) << gl.DrawSummary();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(gl.draws[i].mode, k.mode == GL_POINTS || k.mode == GL_LINES ? k.mode : GL_TRIANGLES);
    EXPECT_EQ(gl.draws[i].elements, k.elements);
  }
  EXPECT_EQ(gl.draws[0].count, k.firstCount);
  EXPECT_EQ(gl.draws[1].count, k.secondCount);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BatchFull,
    testing::Values(FullCase{"rectangles", 257, GL_TRIANGLES, true, 256 * 6, 6},
                    FullCase{"points", 1025, GL_POINTS, false, 1024, 1},
                    FullCase{"lines", 513, GL_LINES, false, 1024, 2}),
    [](const testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

// ---- [SECTION] What flushes and what does not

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

TEST_F(Batching, PointThenLineDrawsThePointFirst) {
  device->PlotPoint(5, 5);
  device->PlotLine(0, 0, 10, 10);
  ASSERT_EQ(gl.draws.size(), 1u);
  EXPECT_EQ(gl.draws[0].mode, static_cast<GLenum>(GL_POINTS));
  EXPECT_EQ(gl.draws[0].count, 1);
  EXPECT_EQ(device->batchKind, 2);
  EXPECT_EQ(device->batchCount, 2);
}

TEST_F(Batching, DifferentSurfacesNeverShareADrawCall) {
  gxtkSurface* one = Surface(8, 8);
  gxtkSurface* two = Surface(8, 8);
  gl.Reset();
  device->BlitSurface(one, 0, 0);
  device->BlitSurface(two, 10, 0);
  device->BlitSurface(one, 20, 0);
  device->FinishFrame();
  ASSERT_EQ(gl.draws.size(), 3u) << gl.DrawSummary();
  EXPECT_EQ(gl.draws[0].texture, one->textureName);
  EXPECT_EQ(gl.draws[1].texture, two->textureName);
  EXPECT_EQ(gl.draws[2].texture, one->textureName);
  EXPECT_NE(one->textureName, two->textureName);
}

TEST_F(Batching, TheSameSurfaceTwiceSharesOneDrawCall) {
  gxtkSurface* one = Surface(8, 8);
  gl.Reset();
  device->BlitSurface(one, 0, 0);
  device->BlitSurfaceRegion(one, 10, 0, 2, 2, 4, 4);
  device->FinishFrame();
  ASSERT_EQ(gl.draws.size(), 1u) << gl.DrawSummary();
  EXPECT_EQ(gl.draws[0].count, 12);
  EXPECT_EQ(gl.draws[0].texture, one->textureName);
}

TEST_F(Batching, UntexturedAfterTexturedQuadsIsANewBatch) {
  gxtkSurface* one = Surface(8, 8);
  gl.Reset();
  device->BlitSurface(one, 0, 0);
  device->FillRectangle(0, 0, 4, 4);
  device->FinishFrame();
  ASSERT_EQ(gl.draws.size(), 2u);
  EXPECT_EQ(gl.draws[0].texture, one->textureName);
  EXPECT_EQ(gl.draws[1].texture, 0u) << "texturing is switched off after a textured batch";
}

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

TEST_F(Batching, ColourAlphaAndMatrixChangesNeverDraw) {
  device->FillRectangle(0, 0, 4, 4);
  device->ChangeColor(10, 20, 30);
  device->ChangeAlpha(0.5f);
  device->ChangeMatrix(2, 0, 0, 2, 5, 5);
  device->FillRectangle(0, 0, 4, 4);
  EXPECT_TRUE(gl.draws.empty());
  device->FinishFrame();
  EXPECT_EQ(gl.draws.size(), 1u);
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

// ---- [SECTION] Ellipse segments and polygons

struct EllipseCase {
  float size;   // width = height
  float scale;  // a = d
  int32_t segments;
};

class EllipseSegments : public Batching, public testing::WithParamInterface<EllipseCase> {};

TEST_P(EllipseSegments, FollowTheRadiusRule) {
  const EllipseCase& k = GetParam();
  device->ChangeMatrix(k.scale, 0, 0, k.scale, 0, 0);
  device->FillEllipse(0, 0, k.size, k.size);
  device->FillEllipse(3, 3, k.size, k.size);  // same count: shares the batch if it fits
  bool shared = 2 * k.segments <= gxtkGraphics::MaxVertices;
  EXPECT_EQ(device->batchKind, k.segments);
  EXPECT_EQ(device->batchCount, shared ? 2 * k.segments : k.segments);
  device->FinishFrame();
  ASSERT_EQ(gl.draws.size(), 2u) << "one fan per ellipse";
  EXPECT_EQ(gl.draws[1].mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
  EXPECT_EQ(gl.draws[1].first, shared ? k.segments : 0);
  EXPECT_EQ(gl.draws[1].count, k.segments);
}

INSTANTIATE_TEST_SUITE_P(Radii, EllipseSegments,
                         testing::Values(EllipseCase{6, 1, 12}, EllipseCase{20, 1, 20},
                                         EllipseCase{30, 1, 28}, EllipseCase{1400, 1, 1024},
                                         EllipseCase{20, 2, 40}, EllipseCase{-20, 1, 20},
                                         // no size to measure: the most segments
                                         EllipseCase{NAN, 1, 1024},
                                         EllipseCase{INFINITY, 1, 1024}));

TEST_F(Batching, EllipseOutlineStartsRightAndRunsCounterClockwise) {
  device->FillEllipse(10, 20, 40, 20);  // centre (30, 30), radii 20 and 10
  ASSERT_EQ(device->batchKind, 28);
  const gxtkVertex* v = device->vertexBuffer;
  EXPECT_NEAR(v[0].x, 50, 1e-4);
  EXPECT_NEAR(v[0].y, 30, 1e-4);
  EXPECT_NEAR(v[7].x, 30, 1e-4);  // a quarter turn: the top on screen
  EXPECT_NEAR(v[7].y, 20, 1e-4);
}

TEST_F(Batching, EllipsesOfDifferentCountsDoNotShare) {
  device->FillEllipse(0, 0, 20, 20);
  device->FillEllipse(0, 0, 40, 40);
  EXPECT_EQ(gl.draws.size(), 1u);
}

TEST_F(Batching, PolygonSizesPickTheirKinds) {
  struct Case {
    int32_t values;
    int32_t draws;
    GLenum mode;
    GLsizei count;
  };
  const Case cases[] = {
      {0, 0, 0, 0},                  // no vertex: nothing
      {3, 1, GL_POINTS, 1},          // a trailing odd value is ignored
      {5, 1, GL_LINES, 2},
      {6, 1, GL_TRIANGLES, 3},
      {8, 1, GL_TRIANGLES, 6},       // a quad, through the index table
      {10, 1, GL_TRIANGLE_FAN, 5},
      {2048, 1, GL_TRIANGLE_FAN, 1024},
      {2050, 0, 0, 0},               // 1025 vertices: nothing
  };
  for (const Case& k : cases) {
    gl.Reset();
    Array<float> vertices = Array<float>::NewArray(k.values);
    for (int32_t i = 0; i < k.values; ++i) vertices[i] = static_cast<float>((i * 7) % 100);
    device->FillPolygon(vertices);
    device->FinishFrame();
    ASSERT_EQ(static_cast<int32_t>(gl.draws.size()), k.draws) << k.values << " values";
    if (k.draws == 0) continue;
    EXPECT_EQ(gl.draws[0].mode, k.mode) << k.values << " values";
    EXPECT_EQ(gl.draws[0].count, k.count) << k.values << " values";
  }
}

TEST_F(Batching, TexturedPolygonCoordinatesUseTheTexelSize) {
  gxtkSurface* surface = Surface(16, 32);
  Array<float> vertices = Array<float>::NewArray(12);
  const float values[12] = {0, 0, 0, 0, 10, 0, 4, 0, 10, 10, 4, 8};
  for (int i = 0; i < 12; ++i) vertices[i] = values[i];
  gl.Reset();
  device->FillTexturedPolygon(vertices, surface, 2, 4);
  const gxtkVertex* v = device->vertexBuffer;
  EXPECT_FLOAT_EQ(v[1].u, 6.0f / 16);
  EXPECT_FLOAT_EQ(v[2].v, 12.0f / 32);
  device->FinishFrame();
  ASSERT_EQ(gl.draws.size(), 1u);
  EXPECT_EQ(gl.draws[0].mode, static_cast<GLenum>(GL_TRIANGLES));
  EXPECT_EQ(gl.draws[0].texture, surface->textureName);
}

// ---- [SECTION] Vertices: matrix on the CPU, pixel centres, colour bytes

TEST_F(Batching, VerticesGoThroughTheMatrixOnTheCpu) {
  device->ChangeMatrix(2, 0, 0, 3, 10, 5);
  device->FillRectangle(1, 1, 2, 2);
  const gxtkVertex* v = device->vertexBuffer;
  const float expected[4][2] = {{12, 8}, {16, 8}, {16, 14}, {12, 14}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
  }
  device->ChangeMatrix(0, 1, -1, 0, 0, 0);  // a quarter turn: (x, y) -> (-y, x)
  device->PlotLine(3, 4, 5, 6);
  EXPECT_FLOAT_EQ(v[0].x, -4 + 0.5f);  // pixel centre after the matrix
  EXPECT_FLOAT_EQ(v[0].y, 3 + 0.5f);
  EXPECT_FLOAT_EQ(v[1].x, -6 + 0.5f);
  device->ChangeMatrix(1, 0, 0, 1, 0, 0);
  EXPECT_FALSE(device->isTransformed);
  device->PlotPoint(3, 4);
  EXPECT_FLOAT_EQ(v[0].x, 3.5f);
  EXPECT_FLOAT_EQ(v[0].y, 4.5f);
}

// Every quad primitive writes its four corners in order (x0, y0), (x1, y0),
// (x1, y1), (x0, y1), each through the matrix as (a*x + c*y + tx, b*x + d*y +
// ty) in single precision, with the packed colour; textured ones write their
// texture corners alongside, plain rectangles leave u and v as they were.
TEST_F(Batching, QuadCornersMatchTheMatrixFormulaExactly) {
  struct Matrix {
    const char* name;
    float a, b, c, d, tx, ty;
  };
  const Matrix matrices[] = {{"identity", 1, 0, 0, 1, 0, 0},
                             {"translated", 1, 0, 0, 1, 12.5f, -30.25f},
                             {"rotated", 0.9553365f, 0.2955202f, -0.2955202f, 0.9553365f, 120, 240},
                             {"sheared", 2, 0.5f, -1.5f, 3, 0.1f, 0.2f}};
  gxtkSurface* surface = Surface(48, 80);  // texel sizes 1/48 and 1/80: not exact in binary
  const float x = 10.3f, y = -7.7f;
  enum Primitive { Rectangle, Whole, Region };
  struct Quad {
    const char* name;
    Primitive primitive;
    float x1, y1;          // far corner
    bool textured;
    float u0, v0, u1, v1;  // texture corners (textured only)
  };
  const float tw = surface->texelWidth, th = surface->texelHeight;
  const Quad quads[] = {
      {"rectangle", Rectangle, x + 5.1f, y + 9.9f, false, 0, 0, 0, 0},
      {"surface", Whole, x + 48, y + 80, true, 0, 0, 48 * tw, 80 * th},
      {"region", Region, x + 7, y + 11, true, 3 * tw, 5 * th, (3 + 7) * tw, (5 + 11) * th},
  };
  device->ChangeColor(200, 100, 50);
  device->ChangeAlpha(0.75f);
  for (const Matrix& m : matrices) {
    for (const Quad& q : quads) {
      device->FinishFrame();
      gxtkVertex* v = device->vertexBuffer;
      for (int i = 0; i < 4; ++i) v[i].u = v[i].v = -99.0f;  // must survive untextured quads
      device->ChangeMatrix(m.a, m.b, m.c, m.d, m.tx, m.ty);
      if (q.primitive == Rectangle) device->FillRectangle(x, y, 5.1f, 9.9f);
      if (q.primitive == Whole) device->BlitSurface(surface, x, y);
      if (q.primitive == Region) device->BlitSurfaceRegion(surface, x, y, 3, 5, 7, 11);
      ASSERT_EQ(device->batchCount, 4) << m.name << " " << q.name;
      const float cx[4] = {x, q.x1, q.x1, x}, cy[4] = {y, y, q.y1, q.y1};
      const float cu[4] = {q.u0, q.u1, q.u1, q.u0}, cv[4] = {q.v0, q.v0, q.v1, q.v1};
      for (int i = 0; i < 4; ++i) {
        gxtkVertex want;
        want.x = m.a * cx[i] + m.c * cy[i] + m.tx;
        want.y = m.b * cx[i] + m.d * cy[i] + m.ty;
        want.u = q.textured ? cu[i] : -99.0f;
        want.v = q.textured ? cv[i] : -99.0f;
        want.colour = device->packedColor;
        EXPECT_EQ(std::memcmp(&v[i], &want, sizeof want), 0)
            << m.name << " " << q.name << " corner " << i << ": got (" << v[i].x << ", " << v[i].y
            << ", " << v[i].u << ", " << v[i].v << ") want (" << want.x << ", " << want.y << ", "
            << want.u << ", " << want.v << ")";
      }
    }
  }
}

TEST_F(Batching, PackedColourIsPremultipliedBytesRgba) {
  device->ChangeColor(255, 128, 0);
  device->ChangeAlpha(0.5f);
  device->FillRectangle(0, 0, 1, 1);
  uint8_t bytes[4];
  std::memcpy(bytes, &device->vertexBuffer[3].colour, 4);
  EXPECT_EQ(bytes[0], 127);
  EXPECT_EQ(bytes[1], 64);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 127);
}

TEST_F(Batching, QuadIndexTableHasTwoTrianglesPerQuad) {
  const uint16_t* t = device->quadIndexTable;
  const uint16_t first[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t[i], first[i]);
  EXPECT_EQ(t[1535], 1023);
  EXPECT_EQ(t[1533], 1020);
}

}  // namespace
