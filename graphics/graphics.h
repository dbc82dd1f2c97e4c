// gxtkGraphics: the batching 2D renderer over OpenGL 1.1 fixed function on
// the desktop and WebGL 1 / OpenGL ES 2 in the browser.
//
// Every primitive is turned on the CPU into transformed, coloured vertices
// appended to the batch (graphics/batch.h: plain data, the backend's vertex
// source). The batch is drawn, by the device's backend, when the next
// primitive differs in kind or texture, when it is full, before blend or
// scissor changes, before a pixel read and at the end of the frame. Colour,
// alpha and matrix changes never draw: the colour lives in the vertices and
// the matrix is applied on the CPU. Vertex colours are premultiplied by
// alpha, matching the blend functions (ONE, ONE_MINUS_SRC_ALPHA) and
// (ONE, ONE).
//
// Ownership: one device per process, a collected object made by the
// framework's start handler. `batchSurface` is deliberately not traced: it
// only ever names a surface the caller keeps alive for the current frame.
// Main thread only; GL calls go through graphics/gl_calls.h.
#pragma once

#include <cstdint>

#include "graphics/batch.h"
#include "graphics/surface.h"
#include "host/game_host.h"
#include "runtime/array.h"
#include "runtime/assert.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// The build's GL backend, one per process: OpenGL 1.1 fixed function on the
// desktop (fixed_backend.cpp), WebGL 1 / OpenGL ES 2 in the browser
// (shader_backend.cpp).
BatchBackend* DefaultBatchBackend();

class gxtkGraphics : public Object, public gxtkBatch {
 public:
  int32_t viewWidth;
  int32_t viewHeight;
  uint32_t packedColor;
  float red, green, blue;  // 0 to 255
  float alpha;             // 0 to 1
  float a, b, c, d, tx, ty;
  bool isTransformed;
  // Draws the batches: the build's GL backend (DefaultBatchBackend) unless
  // replaced.
  BatchBackend* batchBackend;
  // GL row of the view's bottom edge in the framebuffer: 0 when the view is
  // the window; while the window shows the picture enlarged, the view sits
  // at the framebuffer's top left (its rows then fall on the same pixel
  // rules as in a window of the picture's own size, so the enlarged frame is
  // the scale-1 frame exactly).
  int32_t viewBottom = 0;
  bool viewPlaced = false;  // the view is the picture within a larger framebuffer
  // The frame's placement of the picture, as the host gave it when the
  // frame started (meaningful while viewPlaced); FinishFrame shows the
  // picture by it.
  HostPicture placement;
  // The texture the picture is copied into to be shown enlarged, and the
  // context it belongs to (0: none made yet).
  uint32_t enlargeTexture = 0;
  int32_t enlargeSerial = 0;
  int32_t enlargeTextureWidth = 0, enlargeTextureHeight = 0;

  // Sized to the host's window when it has one, else 0 x 0.
  gxtkGraphics();

  // ---- [SECTION] Virtual operations, in this order
  virtual int32_t ViewWidth();
  virtual int32_t ViewHeight();
  // Per-frame GL set-up; returns 1 (render the frame).
  virtual int32_t StartFrame();
  // Draws what is still batched.
  virtual int32_t FinishFrame();
  virtual int32_t ReleaseGraphics();
  // A new surface loaded from an image file, or null when it cannot be loaded.
  virtual gxtkSurface* OpenSurface(const String& path);
  // A new empty RGBA surface.
  virtual gxtkSurface* NewSurface(int32_t width, int32_t height);
  // Loads an image file into a fresh surface; false when it cannot be loaded.
  virtual bool FillSurfaceFromFile(gxtkSurface* surface, const String& path);
  // Clears the colour buffer (inside the scissor); drops unflushed vertices.
  virtual int32_t ClearView(float r, float g, float b);
  virtual int32_t ChangeAlpha(float alpha);
  virtual int32_t ChangeColor(float r, float g, float b);
  // 1 = additive, anything else = alpha blending. Draws the batch first.
  virtual int32_t ChangeBlend(int32_t mode);
  // Top-left-origin scissor; the full view switches the test off.
  virtual int32_t ChangeClip(int32_t x, int32_t y, int32_t width, int32_t height);
  virtual int32_t ChangeMatrix(float a, float b, float c, float d, float tx, float ty);
  virtual int32_t PlotPoint(float x, float y);
  virtual int32_t FillRectangle(float x, float y, float width, float height);
  virtual int32_t PlotLine(float x1, float y1, float x2, float y2);
  virtual int32_t FillEllipse(float x, float y, float width, float height);
  // vertices: x0, y0, x1, y1, ... (1 to 1024 vertices, else nothing drawn).
  virtual int32_t FillPolygon(const Array<float>& vertices);
  // vertices: x, y, u, v per vertex; u, v in surface pixels offset by srcX, srcY.
  virtual int32_t FillTexturedPolygon(const Array<float>& vertices, gxtkSurface* surface,
                                      int32_t srcX, int32_t srcY);
  virtual int32_t BlitSurface(gxtkSurface* surface, float x, float y);
  virtual int32_t BlitSurfaceRegion(gxtkSurface* surface, float x, float y, int32_t srcX,
                                    int32_t srcY, int32_t srcWidth, int32_t srcHeight);
  // Framebuffer pixels as ARGB into pixels[offset + row * pitch + column],
  // top row first. Rows outside the array, or laid over each other, are the
  // fatal errors "CapturePixels: region outside the pixel array" and
  // "CapturePixels: rows overlap in the pixel array".
  virtual int32_t CapturePixels(const Array<int32_t>& pixels, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t offset, int32_t pitch);
  // ARGB values into an RGBA surface (StoreArgbRegion, named "StorePixels"
  // in its errors); nothing for other formats.
  virtual int32_t StorePixels(gxtkSurface* surface, const Array<int32_t>& pixels, int32_t x,
                              int32_t y, int32_t width, int32_t height, int32_t offset,
                              int32_t pitch);

  // ---- [SECTION] Non-virtual operations
  // Draws (through the backend) and empties the batch; kind and surface keep
  // their values.
  void FlushBatch();
  // Room for `count` new vertices of `kind` and `surface`, drawing the batch
  // first when it cannot take them. count must be 1 to MaxVertices.
  gxtkVertex* ReserveVertices(int32_t kind, int32_t count, gxtkSurface* surface) {
    TW_ASSERT(count >= 1 && count <= MaxVertices);
    if (Takes(kind, count, surface)) {
      gxtkVertex* place = vertexBuffer + batchCount;
      batchCount += count;
      return place;
    }
    return RestartBatch(kind, count, surface);
  }

 private:
  gxtkVertex* RestartBatch(int32_t kind, int32_t count, gxtkSurface* surface);
  // Quads are the hot path. Their operations test everything first and write
  // an untransformed quad into a ready batch as straight-line code. A batch
  // that is not ready (a texture not made in this context, a batch of another
  // kind or texture, a full batch) goes to a cold twin that prepares it and
  // then writes the quad itself; a matrix goes to a twin that only writes.
  // Both are tail calls, so the fast path stays a leaf.
  bool QuadFits(gxtkSurface* surface) const {
    return Takes(BatchQuads, 4, surface);
  }
  // QuadFits for a (non-null) surface whose texture, and so its texel size,
  // is of this context.
  inline bool QuadReady(gxtkSurface* surface) const;  // defined in primitives.cpp
  void PrepareQuads(gxtkSurface* surface);
  // Twins for a batch that is not ready (cold: prepare, then write).
  int32_t FillRectangleSlow(float x, float y, float width, float height);
  int32_t BlitSurfaceSlow(gxtkSurface* surface, float x, float y);
  int32_t BlitSurfaceRegionSlow(gxtkSurface* surface, float x, float y, int32_t srcX,
                                int32_t srcY, int32_t srcWidth, int32_t srcHeight);
  // Twins for a ready batch under a matrix.
  int32_t FillRectangleTransformed(float x, float y, float width, float height);
  int32_t BlitSurfaceTransformed(gxtkSurface* surface, float x, float y);
  int32_t BlitSurfaceRegionTransformed(gxtkSurface* surface, float x, float y, int32_t srcX,
                                       int32_t srcY, int32_t srcWidth, int32_t srcHeight);
};
