// gxtkSurface: a drawable texture that keeps its decoded pixels in memory.
//
// The surface owns `pixels` (system allocator, rows top to bottom, exactly
// width * depth bytes each, colour already multiplied by alpha) and makes its
// GL texture on demand. A texture belongs to one GL context: `contextSerial`
// records the host's glContextSerial at the time it was made, and any other
// serial means the texture is gone and BindTexture rebuilds it from `pixels`.
// So a window re-created by the host costs a re-upload, never a reload.
//
// Invariants:
//   - contextSerial == -1 or == the serial the texture was made under;
//     textureName is meaningful only while contextSerial == glContextSerial.
//   - texelWidth / texelHeight are 1 / the texture's size, which is the image
//     size unless the driver rejected it and a power of two was used instead;
//     pixel positions times texel sizes address image pixels exactly.
//
// Main thread only. Surfaces are made by the renderer (gxtkGraphics::
// OpenSurface, NewSurface, FillSurfaceFromFile in graphics/graphics.h).
#pragma once

#include <cstdint>

#include "runtime/array.h"
#include "runtime/gc.h"

class gxtkSurface : public Object {
 public:
  uint8_t* pixels;       // owned; null until loaded or stored into
  int32_t width;         // image size in pixels
  int32_t height;
  int32_t depth;         // bytes per pixel: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  int32_t glFormat;      // GL pixel format matching depth (also internal format)
  int32_t contextSerial; // glContextSerial the texture was made under, or -1
  uint32_t textureName;  // GL texture name
  float texelWidth;      // 1 / texture width
  float texelHeight;     // 1 / texture height

  gxtkSurface();
  // Deletes a live texture and frees the pixels.
  ~gxtkSurface() override;

  // ---- [SECTION] Virtual operations, in this order
  // Deletes a live texture and frees the pixels; the surface stays usable
  // (a later bind makes an empty texture of the old size). Returns 0.
  virtual int32_t Release();
  // Final and inline: the renderer reads them for every whole-surface quad.
  virtual int32_t SurfaceWidth() final { return width; }
  virtual int32_t SurfaceHeight() final { return height; }
  // Always 1: loading is synchronous.
  virtual int32_t IsLoaded();
  // Makes the texture now if a context exists (BindTexture).
  virtual void FinishLoading();

  // ---- [SECTION] Non-virtual operations
  // Binds the texture to GL_TEXTURE_2D, making and filling it first when it
  // does not exist in the current context. Does nothing before any context.
  void BindTexture();
  // Takes ownership of a decoded buffer (system allocator) of
  // width * height * depth bytes, sets the format and premultiplies in place.
  void AdoptPixels(uint8_t* data, int32_t width, int32_t height, int32_t depth);
  // Writes w x h ARGB values (rows `pitch` values apart) premultiplied into
  // the RGBA pixels at (x, y), allocating them first if needed, and uploads
  // the changed rectangle when the texture is live. Does nothing unless the
  // surface is RGBA; a rectangle outside the surface is a fatal error. The
  // caller keeps the source rows readable.
  void StoreRegion(int32_t x, int32_t y, int32_t w, int32_t h, const int32_t* source, int32_t pitch);
  // The same from an array starting at source[offset] (StoreArgbRegion).
  void StoreRegion(int32_t x, int32_t y, int32_t w, int32_t h, const Array<int32_t>& source,
                   int32_t offset, int32_t pitch);
};

// StoreRegion from source[offset + row * pitch + column] for a renderer or
// framework call named `call`: nothing unless the surface is RGBA; otherwise
// a rectangle outside the surface or rows outside the array raise
// "<call>: region outside the surface" / "<call>: region outside the pixel
// array" before anything is read or written.
void StoreArgbRegion(const char* call, gxtkSurface* surface, int32_t x, int32_t y, int32_t w,
                     int32_t h, const Array<int32_t>& source, int32_t offset, int32_t pitch);
