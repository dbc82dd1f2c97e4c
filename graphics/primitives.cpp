// The primitives: each turns one drawing operation into transformed,
// coloured vertices in the batch (graphics.cpp owns the batch and draws it).
// Index:
// [SECTION] Points, lines and fans
// [SECTION] Quads
#include "graphics/graphics.h"

#include <cmath>
#include <cstring>

#include "host/game_host.h"

// The rare paths of the hot functions stay out of line, so the fast paths
// need no saved registers.
#define TW_COLD __attribute__((noinline, cold))
#define TW_OUT_OF_LINE __attribute__((noinline))

namespace {

// Full turn in single precision, as the ellipse outline uses it.
constexpr float FullTurn = 6.2831855f;

// Segment count of an ellipse whose radius vectors have these lengths:
// the summed length, at least 12, at most 1024, else a multiple of 4.
int32_t EllipseSegments(float length) {
  if (!(length < 1025.0f)) return 1024;  // also catches NaN and infinity
  int32_t n = static_cast<int32_t>(length);
  if (n <= 11) return 12;
  return n & ~3;
}

}  // namespace

// ---- [SECTION] Points, lines and fans
// Positions go through the matrix on the CPU only when it is not the identity.

namespace {
inline void Put(gxtkVertex* out, float x, float y, uint32_t colour) {
  out->x = x;
  out->y = y;
  out->colour = colour;
}
inline void PutTextured(gxtkVertex* out, float x, float y, float u, float v, uint32_t colour) {
  out->x = x;
  out->y = y;
  out->u = u;
  out->v = v;
  out->colour = colour;
}
}  // namespace

#define TW_TRANSFORM(px, py)            \
  do {                                  \
    float ox = a * px + c * py + tx;    \
    py = b * px + d * py + ty;          \
    px = ox;                            \
  } while (0)

int32_t gxtkGraphics::PlotPoint(float x, float y) {
  gxtkVertex* out = ReserveVertices(BatchPoints, 1, nullptr);
  if (isTransformed) TW_TRANSFORM(x, y);
  Put(out, x + 0.5f, y + 0.5f, packedColor);  // pixel centre
  return 0;
}

int32_t gxtkGraphics::PlotLine(float x1, float y1, float x2, float y2) {
  gxtkVertex* out = ReserveVertices(BatchLines, 2, nullptr);
  if (isTransformed) {
    TW_TRANSFORM(x1, y1);
    TW_TRANSFORM(x2, y2);
  }
  Put(out, x1 + 0.5f, y1 + 0.5f, packedColor);
  Put(out + 1, x2 + 0.5f, y2 + 0.5f, packedColor);
  return 0;
}

int32_t gxtkGraphics::FillEllipse(float x, float y, float width, float height) {
  float rx = width / 2, ry = height / 2;
  float cx = x + rx, cy = y + ry;
  float length;
  if (isTransformed) {
    length = std::sqrt((a * rx) * (a * rx) + (b * rx) * (b * rx)) +
             std::sqrt((c * ry) * (c * ry) + (d * ry) * (d * ry));
  } else {
    length = std::fabs(rx) + std::fabs(ry);
  }
  int32_t n = EllipseSegments(length);  // at least 12: one fan of n
  gxtkVertex* out = ReserveVertices(n, n, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    float angle = static_cast<float>(i) * FullTurn / static_cast<float>(n);
    float px = cx + std::cos(angle) * rx;
    float py = cy - std::sin(angle) * ry;  // counter-clockwise on screen
    if (isTransformed) TW_TRANSFORM(px, py);
    Put(out + i, px, py, packedColor);
  }
  return 0;
}

int32_t gxtkGraphics::FillPolygon(const Array<float>& vertices) {
  int32_t n = vertices.Length() / 2;
  if (n < 1 || n > MaxVertices) return 0;
  gxtkVertex* out = ReserveVertices(n, n, nullptr);  // n vertices: kind n (a point to a fan)
  const float* in = vertices.begin();
  for (int32_t i = 0; i < n; ++i) {
    float px = in[2 * i], py = in[2 * i + 1];
    if (isTransformed) TW_TRANSFORM(px, py);
    Put(out + i, px, py, packedColor);
  }
  return 0;
}

int32_t gxtkGraphics::FillTexturedPolygon(const Array<float>& vertices, gxtkSurface* surface,
                                          int32_t srcX, int32_t srcY) {
  int32_t n = vertices.Length() / 4;
  if (n < 1 || n > MaxVertices) return 0;
  if (surface->contextSerial != glContextSerial) surface->BindTexture();  // texel size first
  gxtkVertex* out = ReserveVertices(n, n, surface);  // kind n, as FillPolygon
  const float* in = vertices.begin();
  float tw = surface->texelWidth, th = surface->texelHeight;
  for (int32_t i = 0; i < n; ++i) {
    float px = in[4 * i], py = in[4 * i + 1];
    if (isTransformed) TW_TRANSFORM(px, py);
    PutTextured(out + i, px, py, (in[4 * i + 2] + srcX) * tw, (in[4 * i + 3] + srcY) * th,
                packedColor);
  }
  return 0;
}

#undef TW_TRANSFORM

// ---- [SECTION] Quads

inline bool gxtkGraphics::QuadReady(gxtkSurface* surface) const {
  return surface->contextSerial == glContextSerial && QuadFits(surface);
}

// Makes the batch ready for one more quad of `surface` (null: untextured):
// the texture exists in this context (so its texel size is known before the
// coordinates are computed), and the batch is of quads of that surface with
// room for four vertices, drawing it first if it is not.
TW_COLD void gxtkGraphics::PrepareQuads(gxtkSurface* surface) {
  // Texture coordinates are image pixels times the texel size, which exists
  // only once the texture has been made; making it here (rather than at the
  // flush) keeps a surface's first draw from getting all-zero coordinates.
  if (surface && surface->contextSerial != glContextSerial) surface->BindTexture();
  if (!QuadFits(surface)) RestartBatch(BatchQuads, 0, surface);
}

// Quad writers. A quad's corners are (x0, y0), (x1, y0), (x1, y1), (x0, y1),
// each through the matrix, and textured corners pair them with (u0, v0),
// (u1, v0), (u1, v1), (u0, v1). The textured writers work on four-lane
// vectors (vector extensions that GCC and clang share: SSE registers on
// x86-64, plain scalar code where there are none), so that a sprite costs a
// few shuffles and one 16-byte store per vertex. Every lane performs exactly the scalar operation
// of the formula, so the vertices are bit for bit those of scalar code.
//
// The helpers take vectors by reference and hand them back through an
// out-parameter, never by value: they are always inlined, so that costs
// nothing, and no call has a vector in its calling convention (which a
// 32-bit build without SSE warns differs between compilers, and reports at
// the file's last line, where no pragma around these helpers could scope it).
namespace {
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// (x0, y0, x1, y1) = (x, y, x + width, y + height), the size in lanes 2 and 3
// of `size` (its other lanes are not used).
__attribute__((always_inline)) inline void Box(float x, float y, const Float4& size,
                                               Float4* box) {
  Float4 origin = {x, y, x, y};
  *box = __builtin_shufflevector(origin, origin + size, 0, 1, 6, 7);
}

// The corners through the matrix as (x, y) pairs: corners 0 and 1 in
// `first`, 2 and 3 in `second`.
struct CornerPairs {
  Float4 first;
  Float4 second;
};

// Corners 0 and 1 are (a, b, a, b) * (x0, x0, x1, x1) + (c, d, c, d) * (y0,
// y0, y0, y0) + (tx, ty, tx, ty), corners 2 and 3 the same with (x1, x1, x0,
// x0) and y1: lane by lane the scalar a*x + c*y + tx and b*x + d*y + ty.
__attribute__((always_inline)) inline void Transform(const gxtkGraphics& m, const Float4& box,
                                                     CornerPairs* corners) {
  Float4 abcd = {m.a, m.b, m.c, m.d};
  Float4 ab = __builtin_shufflevector(abcd, abcd, 0, 1, 0, 1);
  Float4 cd = __builtin_shufflevector(abcd, abcd, 2, 3, 2, 3);
  Float4 t = {m.tx, m.ty, m.tx, m.ty};
  corners->first = ab * __builtin_shufflevector(box, box, 0, 0, 2, 2) +
                   cd * __builtin_shufflevector(box, box, 1, 1, 1, 1) + t;
  corners->second = ab * __builtin_shufflevector(box, box, 2, 2, 0, 0) +
                    cd * __builtin_shufflevector(box, box, 3, 3, 3, 3) + t;
}

// x, y, u, v of a vertex, in one store.
__attribute__((always_inline)) inline void StoreXyuv(gxtkVertex* at, const Float4& xyuv) {
  std::memcpy(at, &xyuv, sizeof xyuv);
}

// Positions and colour only: u and v stay as they were. `transformed` is a
// constant at every call, so each path is straight-line code. Plain scalar
// code: the compiler pairs the lanes itself, as well as by hand.
__attribute__((always_inline)) inline void WriteQuad(gxtkVertex* out, const gxtkGraphics& m,
                                                     bool transformed, float x0, float y0,
                                                     float x1, float y1, uint32_t colour) {
  if (!transformed) {
    Put(out, x0, y0, colour);
    Put(out + 1, x1, y0, colour);
    Put(out + 2, x1, y1, colour);
    Put(out + 3, x0, y1, colour);
    return;
  }
  Put(out, m.a * x0 + m.c * y0 + m.tx, m.b * x0 + m.d * y0 + m.ty, colour);
  Put(out + 1, m.a * x1 + m.c * y0 + m.tx, m.b * x1 + m.d * y0 + m.ty, colour);
  Put(out + 2, m.a * x1 + m.c * y1 + m.tx, m.b * x1 + m.d * y1 + m.ty, colour);
  Put(out + 3, m.a * x0 + m.c * y1 + m.tx, m.b * x0 + m.d * y1 + m.ty, colour);
}

// uv = (u0, v0, u1, v1).
__attribute__((always_inline)) inline void WriteTexturedQuad(gxtkVertex* out,
                                                             const gxtkGraphics& m,
                                                             bool transformed,
                                                             const Float4& box, const Float4& uv,
                                                             uint32_t colour) {
  out[0].colour = out[1].colour = out[2].colour = out[3].colour = colour;
  if (!transformed) {
    StoreXyuv(out + 0, __builtin_shufflevector(box, uv, 0, 1, 4, 5));
    StoreXyuv(out + 1, __builtin_shufflevector(box, uv, 2, 1, 6, 5));
    StoreXyuv(out + 2, __builtin_shufflevector(box, uv, 2, 3, 6, 7));
    StoreXyuv(out + 3, __builtin_shufflevector(box, uv, 0, 3, 4, 7));
    return;
  }
  CornerPairs p;
  Transform(m, box, &p);
  StoreXyuv(out + 0, __builtin_shufflevector(p.first, uv, 0, 1, 4, 5));
  StoreXyuv(out + 1, __builtin_shufflevector(p.first, uv, 2, 3, 6, 5));
  StoreXyuv(out + 2, __builtin_shufflevector(p.second, uv, 0, 1, 6, 7));
  StoreXyuv(out + 3, __builtin_shufflevector(p.second, uv, 2, 3, 4, 7));
}

// The quad writers shared by the fast paths (transformed = false) and their
// out-of-line twins (transformed = g.isTransformed); the caller has made the
// batch ready (PrepareQuads or QuadReady).
__attribute__((always_inline)) inline gxtkVertex* NextQuad(gxtkGraphics& g) {
  // batchCount is never negative: an unsigned index spares the sign extension.
  gxtkVertex* out = g.vertexBuffer + static_cast<uint32_t>(g.batchCount);
  g.batchCount += 4;
  return out;
}

__attribute__((always_inline)) inline void EmitRectangle(gxtkGraphics& g, bool transformed,
                                                         float x, float y, float width,
                                                         float height) {
  WriteQuad(NextQuad(g), g, transformed, x, y, x + width, y + height, g.packedColor);
}

__attribute__((always_inline)) inline void EmitSurface(gxtkGraphics& g, bool transformed,
                                                       gxtkSurface* surface, float x, float y) {
  gxtkVertex* out = NextQuad(g);
  float w = static_cast<float>(surface->SurfaceWidth());
  float h = static_cast<float>(surface->SurfaceHeight());
  // u0 = v0 = 0 exactly (not 0 times the texel size, which is NaN for an
  // empty texture).
  Float4 box;
  Box(x, y, Float4{0, 0, w, h}, &box);
  WriteTexturedQuad(out, g, transformed, box,
                    Float4{0, 0, w * surface->texelWidth, h * surface->texelHeight},
                    g.packedColor);
}

__attribute__((always_inline)) inline void EmitRegion(gxtkGraphics& g, bool transformed,
                                                      gxtkSurface* surface, float x, float y,
                                                      int32_t srcX, int32_t srcY,
                                                      int32_t srcWidth, int32_t srcHeight) {
  gxtkVertex* out = NextQuad(g);
  // Texture corners: (srcX, srcY, srcX + srcWidth, srcY + srcHeight), added
  // as integers, converted, times the texel size.
  Int4 source = {srcX, srcY, srcWidth, srcHeight};
  Int4 ends = source + __builtin_shufflevector(source, source, 2, 3, 0, 1);
  Float4 texel = {surface->texelWidth, surface->texelHeight, surface->texelWidth,
                  surface->texelHeight};
  Float4 uv = __builtin_convertvector(__builtin_shufflevector(source, ends, 0, 1, 4, 5), Float4) *
              texel;
  Float4 box;
  Box(x, y, __builtin_convertvector(source, Float4), &box);
  WriteTexturedQuad(out, g, transformed, box, uv, g.packedColor);
}
}  // namespace

int32_t gxtkGraphics::FillRectangle(float x, float y, float width, float height) {
  if (__builtin_expect(!QuadFits(nullptr), 0)) return FillRectangleSlow(x, y, width, height);
  if (isTransformed) return FillRectangleTransformed(x, y, width, height);
  EmitRectangle(*this, false, x, y, width, height);
  return 0;
}

TW_OUT_OF_LINE int32_t gxtkGraphics::FillRectangleTransformed(float x, float y, float width,
                                                              float height) {
  EmitRectangle(*this, true, x, y, width, height);
  return 0;
}

TW_COLD int32_t gxtkGraphics::FillRectangleSlow(float x, float y, float width, float height) {
  PrepareQuads(nullptr);
  EmitRectangle(*this, isTransformed, x, y, width, height);
  return 0;
}

// Without a GL context the texture cannot be made; the quad is still
// written (the twins never loop back into the fast path's test).
int32_t gxtkGraphics::BlitSurface(gxtkSurface* surface, float x, float y) {
  if (__builtin_expect(!QuadReady(surface), 0)) return BlitSurfaceSlow(surface, x, y);
  if (isTransformed) return BlitSurfaceTransformed(surface, x, y);
  EmitSurface(*this, false, surface, x, y);
  return 0;
}

TW_OUT_OF_LINE int32_t gxtkGraphics::BlitSurfaceTransformed(gxtkSurface* surface, float x,
                                                            float y) {
  EmitSurface(*this, true, surface, x, y);
  return 0;
}

TW_COLD int32_t gxtkGraphics::BlitSurfaceSlow(gxtkSurface* surface, float x, float y) {
  PrepareQuads(surface);
  EmitSurface(*this, isTransformed, surface, x, y);
  return 0;
}

int32_t gxtkGraphics::BlitSurfaceRegion(gxtkSurface* surface, float x, float y, int32_t srcX,
                                        int32_t srcY, int32_t srcWidth, int32_t srcHeight) {
  if (__builtin_expect(!QuadReady(surface), 0))
    return BlitSurfaceRegionSlow(surface, x, y, srcX, srcY, srcWidth, srcHeight);
  if (isTransformed)
    return BlitSurfaceRegionTransformed(surface, x, y, srcX, srcY, srcWidth, srcHeight);
  EmitRegion(*this, false, surface, x, y, srcX, srcY, srcWidth, srcHeight);
  return 0;
}

TW_OUT_OF_LINE int32_t gxtkGraphics::BlitSurfaceRegionTransformed(gxtkSurface* surface, float x,
                                                                  float y, int32_t srcX,
                                                                  int32_t srcY, int32_t srcWidth,
                                                                  int32_t srcHeight) {
  EmitRegion(*this, true, surface, x, y, srcX, srcY, srcWidth, srcHeight);
  return 0;
}

TW_COLD int32_t gxtkGraphics::BlitSurfaceRegionSlow(gxtkSurface* surface, float x, float y,
                                                    int32_t srcX, int32_t srcY, int32_t srcWidth,
                                                    int32_t srcHeight) {
  PrepareQuads(surface);
  EmitRegion(*this, isTransformed, surface, x, y, srcX, srcY, srcWidth, srcHeight);
  return 0;
}
