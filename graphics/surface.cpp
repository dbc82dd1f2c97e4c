// Texture surfaces: pixels kept in memory, textures made per GL context.
#include "graphics/surface.h"

#include <cstdlib>

#include "graphics/gl_calls.h"
#include "host/game_host.h"
#include "runtime/ranges.h"

namespace {

// value * alpha / 255, rounded down.
inline uint8_t Premultiply(uint32_t value, uint32_t alpha) {
  return static_cast<uint8_t>(value * alpha / 255);
}

// The GL format of a pixel depth, or `keep` for depths the loader never gives.
int32_t FormatForDepth(int32_t depth, int32_t keep) {
  switch (depth) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return keep;
  }
}

// Smallest power of two (from 1) not below n.
int32_t PowerOfTwoAtLeast(int32_t n) {
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

void DeleteTexture(gxtkSurface* surface) {
  if (surface->contextSerial == glContextSerial) {
    GLuint name = surface->textureName;
    glCalls.DeleteTextures(1, &name);
    surface->contextSerial = -1;
  }
}

}  // namespace

gxtkSurface::gxtkSurface()
    : pixels(nullptr), width(0), height(0), depth(0), glFormat(0), contextSerial(-1),
      textureName(0), texelWidth(0), texelHeight(0) {}

gxtkSurface::~gxtkSurface() {
  DeleteTexture(this);
  std::free(pixels);
}

int32_t gxtkSurface::Release() {
  DeleteTexture(this);
  std::free(pixels);
  pixels = nullptr;
  return 0;
}

int32_t gxtkSurface::IsLoaded() { return 1; }
void gxtkSurface::FinishLoading() { BindTexture(); }

void gxtkSurface::BindTexture() {
  if (glContextSerial == 0) return;  // no context yet
  if (contextSerial == glContextSerial) {
    glCalls.BindTexture(GL_TEXTURE_2D, textureName);
    return;
  }
  contextSerial = glContextSerial;
  GLuint name = 0;
  glCalls.GenTextures(1, &name);
  textureName = name;
  glCalls.BindTexture(GL_TEXTURE_2D, textureName);
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  int32_t textureWidth = width, textureHeight = height;
  glCalls.TexImage2D(GL_TEXTURE_2D, 0, glFormat, textureWidth, textureHeight, 0, glFormat,
                     GL_UNSIGNED_BYTE, nullptr);
  // OpenGL ES 2 and WebGL 1 take any size without mipmaps, and asking a
  // browser's GL for its error waits for the GPU: only OpenGL 1.1 is asked.
  if (TW_GL_FIXED_FUNCTION && glCalls.GetError() != GL_NO_ERROR) {
    // A driver without non-power-of-two textures: the image takes the
    // top-left corner of a larger texture; texel sizes keep coordinates exact.
    textureWidth = PowerOfTwoAtLeast(width);
    textureHeight = PowerOfTwoAtLeast(height);
    glCalls.TexImage2D(GL_TEXTURE_2D, 0, glFormat, textureWidth, textureHeight, 0, glFormat,
                       GL_UNSIGNED_BYTE, nullptr);
  }
  texelWidth = static_cast<float>(1.0 / textureWidth);
  texelHeight = static_cast<float>(1.0 / textureHeight);

  if (pixels) {
    glCalls.PixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows are exactly width * depth bytes
    glCalls.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, glFormat, GL_UNSIGNED_BYTE,
                          pixels);
  }
}

void gxtkSurface::AdoptPixels(uint8_t* data, int32_t newWidth, int32_t newHeight,
                              int32_t newDepth) {
  // Refilling a surface must neither leak the old buffer nor leave a texture
  // of the old image live: drop both, the next bind uploads the new pixels.
  if (pixels != data) std::free(pixels);
  DeleteTexture(this);
  pixels = data;
  width = newWidth;
  height = newHeight;
  depth = newDepth;
  glFormat = FormatForDepth(depth, glFormat);
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (depth == 2) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t* p = pixels + 2 * i;
      p[0] = Premultiply(p[0], p[1]);
    }
  } else if (depth == 4) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t* p = pixels + 4 * i;
      uint32_t alpha = p[3];
      p[0] = Premultiply(p[0], alpha);
      p[1] = Premultiply(p[1], alpha);
      p[2] = Premultiply(p[2], alpha);
    }
  }
}

void gxtkSurface::StoreRegion(int32_t x, int32_t y, int32_t w, int32_t h, const int32_t* source,
                              int32_t pitch) {
  // Four bytes a pixel: any other format would be written past its end.
  if (glFormat != GL_RGBA) return;
  RequireRange(RectInside(x, y, w, h, width, height), "StoreRegion", "region outside the surface");
  if (!pixels) {
    pixels = static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
    if (!pixels) return;  // nothing to write into; the texture stays as it was
  }
  for (int32_t i = 0; i < h; ++i) {
    const int32_t* in = source + static_cast<ptrdiff_t>(i) * pitch;
    uint8_t* out = pixels + (static_cast<size_t>(y + i) * width + x) * 4;
    for (int32_t j = 0; j < w; ++j, out += 4) {
      uint32_t p = static_cast<uint32_t>(in[j]);
      uint32_t alpha = p >> 24;
      out[0] = Premultiply((p >> 16) & 255, alpha);
      out[1] = Premultiply((p >> 8) & 255, alpha);
      out[2] = Premultiply(p & 255, alpha);
      out[3] = static_cast<uint8_t>(alpha);
    }
  }
  if (contextSerial != glContextSerial) return;  // the next BindTexture uploads it all
  BindTexture();
  glCalls.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (w == width) {  // whole rows: contiguous in pixels
    glCalls.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels + static_cast<size_t>(y) * width * 4);
    return;
  }
  for (int32_t i = 0; i < h; ++i) {
    glCalls.TexSubImage2D(GL_TEXTURE_2D, 0, x, y + i, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                          pixels + (static_cast<size_t>(y + i) * width + x) * 4);
  }
}

void gxtkSurface::StoreRegion(int32_t x, int32_t y, int32_t w, int32_t h,
                              const Array<int32_t>& source, int32_t offset, int32_t pitch) {
  StoreArgbRegion("StoreRegion", this, x, y, w, h, source, offset, pitch);
}

void StoreArgbRegion(const char* call, gxtkSurface* surface, int32_t x, int32_t y, int32_t w,
                     int32_t h, const Array<int32_t>& source, int32_t offset, int32_t pitch) {
  if (surface->glFormat != GL_RGBA) return;
  RequireRange(RectInside(x, y, w, h, surface->width, surface->height), call,
               "region outside the surface");
  RequireRange(RowsInside(offset, w, h, pitch, source.Length()), call,
               "region outside the pixel array");
  surface->StoreRegion(x, y, w, h, source.begin() + offset, pitch);
}
