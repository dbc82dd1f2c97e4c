// The renderer's batching, without a display: the device's primitives write
// into its batch, and a recording backend stands in for GL, keeping each
// batch the device draws (kind, surface, draw calls, vertices). No window, no
// GL context: surfaces are as BindTexture leaves them. The GL backend's calls
// and what reaches the screen are proved by the display suites.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "host/game_host.h"
#include "tests/support/heap_fixture.h"

namespace {

// One batch as the device handed it over.
struct DrawnBatch {
  int32_t kind;
  gxtkSurface* surface;
  std::vector<BatchDraw> draws;
  std::vector<gxtkVertex> vertices;
};

class RecordingBackend final : public BatchBackend {
 public:
  void SetView(const gxtkBatch&, int32_t, int32_t) override {}
  void DrawPicture(const gxtkBatch&) override {}
  void DrawBatch(const gxtkBatch& batch) override {
    DrawnBatch drawn{batch.batchKind, batch.batchSurface, {},
                     {batch.vertexBuffer, batch.vertexBuffer + batch.batchCount}};
    batch.ForEachDraw([&drawn](const BatchDraw& draw) { drawn.draws.push_back(draw); });
    batches.push_back(std::move(drawn));
  }
  std::vector<DrawnBatch> batches;
};

const char* ShapeName(BatchShape shape) {
  switch (shape) {
    case BatchShape::Points: return "points";
    case BatchShape::Lines: return "lines";
    case BatchShape::Triangles: return "triangles";
    case BatchShape::Quads: return "quads";
    case BatchShape::Fan: return "fan";
  }
  return "?";
}

// "shape first+count" for each draw, space separated: compact to compare.
std::string Describe(const std::vector<BatchDraw>& draws) {
  std::string out;
  for (const BatchDraw& d : draws) {
    if (!out.empty()) out += ' ';
    out += ShapeName(d.shape) + (' ' + std::to_string(d.first)) + '+' + std::to_string(d.count);
  }
  return out;
}

class Batching : public testing::Test {
 protected:
  static void SetUpTestSuite() { twtest::StartCollector(); }
  void SetUp() override {
    ASSERT_EQ(glContextSerial, 0) << "this suite runs without any GL context";
    device = GcNew<gxtkGraphics>();
    device->batchBackend = &backend;
  }

  // Draws what is still batched, as the end of a frame does.
  void Finish() { device->FinishFrame(); }

  // A w x h surface whose texture counts as made in the current context
  // (there is none: serial 0), with BindTexture's texel sizes, so its quads
  // take the ready path.
  gxtkSurface* Surface(int32_t w, int32_t h) {
    gxtkSurface* surface = GcNew<gxtkSurface>();
    surface->width = w;
    surface->height = h;
    surface->contextSerial = glContextSerial;
    surface->texelWidth = static_cast<float>(1.0 / w);
    surface->texelHeight = static_cast<float>(1.0 / h);
    return surface;
  }

  const std::vector<DrawnBatch>& drawn() const { return backend.batches; }

  RecordingBackend backend;
  gxtkGraphics* device = nullptr;
};

// ---- [SECTION] The batch's draw calls, kind by kind

TEST(BatchDraws, EachKindListsItsDrawCalls) {
  struct Case {
    int32_t kind, count;
    const char* draws;
  };
  const Case cases[] = {
      {BatchPoints, 7, "points 0+7"},
      {BatchLines, 6, "lines 0+6"},
      {BatchTriangles, 9, "triangles 0+9"},
      {BatchQuads, 12, "quads 0+12"},
      {BatchFans, 15, "fan 0+5 fan 5+5 fan 10+5"},
      {12, 12, "fan 0+12"},
      {1024, 1024, "fan 0+1024"},
      {BatchQuads, 0, ""},  // an empty batch draws nothing
      {BatchNone, 0, ""},
  };
  auto batch = std::make_unique<gxtkBatch>();
  for (const Case& k : cases) {
    batch->batchKind = k.kind;
    batch->batchCount = k.count;
    std::vector<BatchDraw> draws;
    batch->ForEachDraw([&draws](const BatchDraw& d) { draws.push_back(d); });
    EXPECT_EQ(Describe(draws), k.draws) << "kind " << k.kind << ", " << k.count << " vertices";
  }
}

TEST(BatchDraws, QuadIndexTableHasTwoTrianglesPerQuad) {
  auto batch = std::make_unique<gxtkBatch>();
  const uint16_t* t = batch->quadIndexTable;
  const uint16_t first[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t[i], first[i]);
  EXPECT_EQ(t[1535], 1023);
  EXPECT_EQ(t[1533], 1020);
  EXPECT_EQ(batch->batchKind, BatchNone);
  EXPECT_EQ(batch->batchCount, 0);
}

// ---- [SECTION] Full batches: a run of one primitive splits at 1024 vertices

struct FullCase {
  const char* name;
  int32_t primitives;
  int32_t kind;
  const char* firstDraws;
  const char* secondDraws;
};

class BatchFull : public Batching, public testing::WithParamInterface<FullCase> {};

TEST_P(BatchFull, SplitsIntoTwoBatches) {
  const FullCase& k = GetParam();
  for (int32_t i = 0; i < k.primitives; ++i) {
    float x = static_cast<float>(i % 200);
    if (k.kind == BatchPoints) device->PlotPoint(x, 10);
    if (k.kind == BatchLines) device->PlotLine(x, 10, x, 20);
    if (k.kind == BatchQuads) device->FillRectangle(x, 10, 2, 2);
  }
  ASSERT_EQ(drawn().size(), 1u) << "the full batch is drawn when the next primitive arrives";
  Finish();
  ASSERT_EQ(drawn().size(), 2u);
  for (const DrawnBatch& batch : drawn()) EXPECT_EQ(batch.kind, k.kind);
  EXPECT_EQ(Describe(drawn()[0].draws), k.firstDraws);
  EXPECT_EQ(Describe(drawn()[1].draws), k.secondDraws);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BatchFull,
    testing::Values(FullCase{"rectangles", 257, BatchQuads, "quads 0+1024", "quads 0+4"},
                    FullCase{"points", 1025, BatchPoints, "points 0+1024", "points 0+1"},
                    FullCase{"lines", 513, BatchLines, "lines 0+1024", "lines 0+2"}),
    [](const testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

// ---- [SECTION] What starts a new batch and what does not

TEST_F(Batching, PointThenLineDrawsThePointFirst) {
  device->PlotPoint(5, 5);
  device->PlotLine(0, 0, 10, 10);
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(Describe(drawn()[0].draws), "points 0+1");
  EXPECT_EQ(device->batchKind, BatchLines);
  EXPECT_EQ(device->batchCount, 2);
}

// Each letter one quad: A and B whole surfaces, a a region of A, r an
// untextured rectangle. A batch holds one texture (or none) only.
TEST_F(Batching, EachTextureHasItsOwnBatch) {
  struct Case {
    const char* quads;
    const char* batches;  // per drawn batch: its surface (A, B, or - for none)
  };
  const Case cases[] = {
      {"ABA", "ABA"},  // never merged across another texture
      {"AaA", "A"},    // whole surface and regions of it share
      {"Ar", "A-"},
      {"rrA", "-A"},
  };
  gxtkSurface* one = Surface(8, 8);
  gxtkSurface* two = Surface(8, 8);
  for (const Case& k : cases) {
    backend.batches.clear();
    for (const char* q = k.quads; *q; ++q) {
      if (*q == 'A') device->BlitSurface(one, 0, 0);
      if (*q == 'B') device->BlitSurface(two, 10, 0);
      if (*q == 'a') device->BlitSurfaceRegion(one, 10, 0, 2, 2, 4, 4);
      if (*q == 'r') device->FillRectangle(0, 0, 4, 4);
    }
    Finish();
    std::string surfaces;
    size_t quads = 0;
    for (const DrawnBatch& batch : drawn()) {
      surfaces += batch.surface == one ? 'A' : batch.surface == two ? 'B' : batch.surface ? '?' : '-';
      EXPECT_EQ(batch.kind, BatchQuads) << k.quads;
      quads += batch.vertices.size() / 4;
    }
    EXPECT_EQ(surfaces, k.batches) << k.quads;
    EXPECT_EQ(quads, std::strlen(k.quads)) << k.quads;
  }
}

TEST_F(Batching, ColourAlphaAndMatrixChangesNeverDraw) {
  device->FillRectangle(0, 0, 4, 4);
  device->ChangeColor(10, 20, 30);
  device->ChangeAlpha(0.5f);
  device->ChangeMatrix(2, 0, 0, 2, 5, 5);
  device->FillRectangle(0, 0, 4, 4);
  EXPECT_TRUE(drawn().empty());
  Finish();
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(Describe(drawn()[0].draws), "quads 0+8");
  EXPECT_NE(drawn()[0].vertices[0].colour, drawn()[0].vertices[4].colour)
      << "each quad keeps the colour it was drawn with";
}

TEST_F(Batching, AFlushedBatchIsEmptyAndKeepsItsKind) {
  gxtkSurface* surface = Surface(4, 4);
  device->BlitSurface(surface, 0, 0);
  device->FlushBatch();
  EXPECT_EQ(device->batchCount, 0);
  EXPECT_EQ(device->batchKind, BatchQuads);
  EXPECT_EQ(device->batchSurface, surface);
  Finish();  // nothing left: nothing more handed over
  EXPECT_EQ(drawn().size(), 1u);
}

// ---- [SECTION] Ellipse segments and polygons

struct EllipseCase {
  float size;   // width = height
  float scale;  // a = d
  int32_t segments;
};

void PrintTo(const EllipseCase& k, std::ostream* out) {
  *out << "size " << k.size << " scale " << k.scale;
}

class EllipseSegments : public Batching, public testing::WithParamInterface<EllipseCase> {};

TEST_P(EllipseSegments, FollowTheRadiusRule) {
  const EllipseCase& k = GetParam();
  device->ChangeMatrix(k.scale, 0, 0, k.scale, 0, 0);
  device->FillEllipse(0, 0, k.size, k.size);
  device->FillEllipse(3, 3, k.size, k.size);  // same count: shares the batch if it fits
  bool shared = 2 * k.segments <= gxtkGraphics::MaxVertices;
  EXPECT_EQ(device->batchKind, k.segments);
  EXPECT_EQ(device->batchCount, shared ? 2 * k.segments : k.segments);
  Finish();
  std::string fans;
  for (const DrawnBatch& batch : drawn()) fans += (fans.empty() ? "" : " ") + Describe(batch.draws);
  std::string n = std::to_string(k.segments);
  EXPECT_EQ(fans, shared ? "fan 0+" + n + " fan " + n + "+" + n : "fan 0+" + n + " fan 0+" + n)
      << "one fan per ellipse";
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
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(Describe(drawn()[0].draws), "fan 0+20");
}

TEST_F(Batching, PolygonSizesPickTheirKinds) {
  struct Case {
    int32_t values;
    const char* draws;  // "" when nothing is drawn
  };
  const Case cases[] = {
      {0, ""},             // no vertex: nothing
      {3, "points 0+1"},   // a trailing odd value is ignored
      {5, "lines 0+2"},
      {6, "triangles 0+3"},
      {8, "quads 0+4"},    // a quad, through the index table
      {10, "fan 0+5"},
      {2048, "fan 0+1024"},
      {2050, ""},          // 1025 vertices: nothing
  };
  for (const Case& k : cases) {
    backend.batches.clear();
    Array<float> vertices = Array<float>::NewArray(k.values);
    for (int32_t i = 0; i < k.values; ++i) vertices[i] = static_cast<float>((i * 7) % 100);
    device->FillPolygon(vertices);
    Finish();
    std::string draws = drawn().empty() ? "" : Describe(drawn()[0].draws);
    EXPECT_LE(drawn().size(), 1u) << k.values << " values";
    EXPECT_EQ(draws, k.draws) << k.values << " values";
  }
}

TEST_F(Batching, TexturedPolygonCoordinatesUseTheTexelSize) {
  gxtkSurface* surface = Surface(16, 32);
  Array<float> vertices = Array<float>::NewArray(12);
  const float values[12] = {0, 0, 0, 0, 10, 0, 4, 0, 10, 10, 4, 8};
  for (int i = 0; i < 12; ++i) vertices[i] = values[i];
  device->FillTexturedPolygon(vertices, surface, 2, 4);
  const gxtkVertex* v = device->vertexBuffer;
  EXPECT_FLOAT_EQ(v[1].u, 6.0f / 16);
  EXPECT_FLOAT_EQ(v[2].v, 12.0f / 32);
  Finish();
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(Describe(drawn()[0].draws), "triangles 0+3");
  EXPECT_EQ(drawn()[0].surface, surface);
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
      Finish();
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

}  // namespace
