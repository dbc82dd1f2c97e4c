// The batch: vertices waiting to be drawn, all of one kind and one texture.
//
// Plain data, with no GL and no host behind it. The device (graphics.h)
// writes primitives into it and, whenever it must be drawn, hands it to its
// backend, which walks the draw calls ForEachDraw lists: the GL backend in
// one short loop, the batching tests by recording them, with no window.
//
// A batch's kind is the number of vertices each of its primitives takes, so
// a polygon of n vertices is simply of kind n: 1 points, 2 lines,
// 3 triangles, 4 quads (two triangles each, through the fixed quad index
// table), and any n >= 5 fans of n vertices each (ellipses, polygons).
#pragma once

#include <cstdint>

#include "runtime/assert.h"

class gxtkSurface;

constexpr int32_t BatchNone = 0;  // no primitive batched since the device was made
constexpr int32_t BatchPoints = 1;
constexpr int32_t BatchLines = 2;
constexpr int32_t BatchTriangles = 3;
constexpr int32_t BatchQuads = 4;
constexpr int32_t BatchFans = 5;  // the smallest fan: kinds from here on are fans

// One batch vertex; its 20-byte layout is the interface with GL's client
// arrays (position, texture coordinate, colour bytes R, G, B, A).
struct gxtkVertex {
  float x;
  float y;
  float u;  // left as it was by untextured primitives
  float v;
  uint32_t colour;  // packedColor: premultiplied R in bits 0-7 ... A in 24-31
};
static_assert(sizeof(gxtkVertex) == 20, "vertex layout is shared with GL");

// One draw call of a batch: `count` vertices from `first`. Quads are drawn
// as two triangles each, through quadIndexTable from its start.
enum class BatchShape : uint8_t { Points, Lines, Triangles, Quads, Fan };
struct BatchDraw {
  BatchShape shape;
  int32_t first;
  int32_t count;
};

struct gxtkBatch {
  static constexpr int32_t MaxVertices = 1024;
  static constexpr int32_t MaxQuads = MaxVertices / 4;

  gxtkVertex vertexBuffer[MaxVertices];
  // Quad q is the triangles (4q, 4q+1, 4q+2) and (4q, 4q+2, 4q+3).
  uint16_t quadIndexTable[MaxQuads * 6];
  int32_t batchKind = BatchNone;
  int32_t batchCount = 0;              // vertices now in the batch
  gxtkSurface* batchSurface = nullptr; // texture of the batch; null when untextured

  gxtkBatch();

  // Whether `count` more vertices of `kind` and `surface` can join the batch.
  bool Takes(int32_t kind, int32_t count, const gxtkSurface* surface) const {
    return kind == batchKind && surface == batchSurface && batchCount + count <= MaxVertices;
  }

  // Calls draw(const BatchDraw&) for each draw call the batch takes, in
  // order; none for an empty batch.
  template <class Draw>
  void ForEachDraw(Draw&& draw) const {
    if (batchCount == 0) return;
    TW_ASSERT(batchKind >= BatchPoints);
    switch (batchKind) {
      case BatchPoints:
        draw(BatchDraw{BatchShape::Points, 0, batchCount});
        break;
      case BatchLines:
        draw(BatchDraw{BatchShape::Lines, 0, batchCount});
        break;
      case BatchTriangles:
        draw(BatchDraw{BatchShape::Triangles, 0, batchCount});
        break;
      case BatchQuads:
        draw(BatchDraw{BatchShape::Quads, 0, batchCount});
        break;
      default:
        for (int32_t first = 0; first < batchCount; first += batchKind)
          draw(BatchDraw{BatchShape::Fan, first, batchKind});
        break;
    }
  }
};

// Where a device's batches are drawn: the build's GL backend (OpenGL 1.1's
// fixed function on the desktop, WebGL 1 / OpenGL ES 2 in the browser) or a
// test's recorder. The device keeps the GL state both backends share
// (viewport, blending, scissor, clears, textures, read-back); a backend
// keeps what only it has (projection, vertex source, texturing).
class BatchBackend {
 public:
  // Before a frame's first GL call and after its last: a backend may hold
  // the frame's calls back, to leave out a frame that only repeats the one
  // on screen (the browser's does; the desktop's draws as it goes, as a
  // window whose buffers are swapped must).
  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  // For the draws that follow: the batch's vertices are the vertex source,
  // one unit is one coordinate of a view `width` x `height`, y down, and no
  // texture is applied. Called at each frame's start, and again when the
  // enlarged picture is drawn over the whole framebuffer.
  virtual void SetView(const gxtkBatch& batch, int32_t width, int32_t height) = 0;
  // Draws the batch as it stands; the device empties it afterwards. A
  // textured batch's surface is drawn with, and may have its texture made.
  virtual void DrawBatch(const gxtkBatch& batch) = 0;
  // Draws the batch's first four vertices as one quad (a fan) textured by
  // the texture now bound, as it stands: the enlarged picture.
  virtual void DrawPicture(const gxtkBatch& batch) = 0;

 protected:
  ~BatchBackend() = default;
};
