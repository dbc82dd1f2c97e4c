// The renderer's side of surfaces: opening image files into textures
// through the host, and moving pixels between the framebuffer, arrays and
// surfaces. Index:
// [SECTION] Surfaces
// [SECTION] Pixel read-back and store
#include <cstring>
#include <vector>

#include "graphics/gl_calls.h"
#include "graphics/graphics.h"
#include "host/game_host.h"
#include "runtime/ranges.h"

// ---- [SECTION] Surfaces

gxtkSurface* gxtkGraphics::OpenSurface(const String& path) {
  gxtkSurface* surface = GcNew<gxtkSurface>();
  if (!FillSurfaceFromFile(surface, path)) return nullptr;  // left to the collector
  surface->BindTexture();
  return surface;
}

gxtkSurface* gxtkGraphics::NewSurface(int32_t width, int32_t height) {
  gxtkSurface* surface = GcNew<gxtkSurface>();
  surface->width = width;
  surface->height = height;
  surface->depth = 4;
  surface->glFormat = GL_RGBA;
  surface->BindTexture();
  return surface;
}

bool gxtkGraphics::FillSurfaceFromFile(gxtkSurface* surface, const String& path) {
  if (!currentHost) return false;
  int32_t width = 0, height = 0, depth = 0;
  unsigned char* data = currentHost->ReadImagePixels(path, &width, &height, &depth);
  if (!data) return false;
  surface->AdoptPixels(data, width, height, depth);
  return true;
}

// ---- [SECTION] Pixel read-back and store

int32_t gxtkGraphics::CapturePixels(const Array<int32_t>& pixels, int32_t x, int32_t y,
                                    int32_t width, int32_t height, int32_t offset, int32_t pitch) {
  if (batchCount != 0) FlushBatch();
  RequireRange(RowsInside(offset, width, height, pitch, pixels.Length()), "CapturePixels",
               "region outside the pixel array");
  // Rows laid over each other would let a small array ask for a read-back
  // (and a temporary buffer) of any height.
  RequireRange(height <= 1 || pitch >= width || pitch <= -static_cast<int64_t>(width),
               "CapturePixels", "rows overlap in the pixel array");
  if (width <= 0 || height <= 0) return 0;
  // Read as BGRA bytes, each 32-bit value is ARGB on a little-endian machine.
  // WebGL reads RGBA only: there red and blue trade places after the read.
  std::vector<int32_t> buffer(static_cast<size_t>(width) * static_cast<size_t>(height));
#ifdef __EMSCRIPTEN__
  glCalls.ReadPixels(x, viewBottom + viewHeight - y - height, width, height, GL_RGBA,
                     GL_UNSIGNED_BYTE, buffer.data());
  for (int32_t& value : buffer) {
    uint32_t v = static_cast<uint32_t>(value);
    value = static_cast<int32_t>((v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16));
  }
#else
  glCalls.ReadPixels(x, viewBottom + viewHeight - y - height, width, height, GL_BGRA,
                     GL_UNSIGNED_BYTE, buffer.data());
#endif
  int32_t* out = pixels.begin();
  for (int32_t i = 0; i < height; ++i) {  // GL rows run bottom-up
    const int32_t* row = buffer.data() + static_cast<size_t>(height - 1 - i) * width;
    std::memcpy(out + offset + static_cast<ptrdiff_t>(i) * pitch, row, sizeof(int32_t) * width);
  }
  return 0;
}

int32_t gxtkGraphics::StorePixels(gxtkSurface* surface, const Array<int32_t>& pixels, int32_t x,
                                  int32_t y, int32_t width, int32_t height, int32_t offset,
                                  int32_t pitch) {
  StoreArgbRegion("StorePixels", surface, x, y, width, height, pixels, offset, pitch);
  return 0;
}
