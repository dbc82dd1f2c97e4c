// Images: one texture surface divided into equally sized frames, with a
// drawing handle and load flags; and the image loaders.
//
// Invariants:
//   - An image is initialised once (InitStrip or InitGrid); a second
//     initialisation is the runtime error "Image already initialized".
//   - frames holds one c_Frame per frame in frame-number order; each gives
//     the frame's top-left pixel in the surface (after the border flags).
//   - flags never keeps ImageFlagCenter; it carries ImageFlagWhole exactly
//     when the single frame is the entire surface.
// Ownership: the image holds its surface (whose destructor frees the
// texture and pixels) and, for a grid cut from another image, that image.
// Loaders fail softly: a missing or undecodable file gives null.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// Top-left pixel of one frame in its image's surface.
class c_Frame : public Object {
 public:
  int32_t x = 0;
  int32_t y = 0;

  c_Frame() {}
  c_Frame(int32_t x, int32_t y) : x(x), y(y) {}
};

constexpr int32_t ImageFlagCenter = 1;     // handle at the frame's centre
constexpr int32_t ImageFlagPadX = 2;       // 1-pixel border left and right of each frame
constexpr int32_t ImageFlagPadY = 4;       // 1-pixel border above and below
constexpr int32_t ImageFlagWhole = 65536;  // the one frame is the whole surface

// The flags the game loads every image with.
extern int32_t defaultImageFlags;

class c_Image : public Object {
 public:
  Ref<gxtkSurface> surface;
  int32_t width = 0;   // frame width after the border flags
  int32_t height = 0;  // frame height after the border flags
  ArrayRef<c_Frame*> frames;
  int32_t flags = 0;
  float handleX = 0;  // drawing handle, in frame pixels
  float handleY = 0;
  Ref<c_Image> sourceImage;  // kept alive for a grid cut from another image

  // Frames side by side across the surface; width = surface width / count.
  // A count below 1 is taken as 1.
  c_Image* InitStrip(gxtkSurface* surface, int32_t frameCount, int32_t flags);
  // Frames of fw x fh in reading order inside the source rectangle
  // (srcX, srcY, srcW, srcH), starting at (x, y) within it. Raises "Image frame
  // outside surface" for a frame that does not fit.
  c_Image* InitGrid(gxtkSurface* surface, int32_t x, int32_t y, int32_t frameWidth,
                    int32_t frameHeight, int32_t frameCount, int32_t flags, c_Image* source,
                    int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight);
  void ApplyLoadFlags(int32_t flags);
  void SetOrigin(float x, float y);
  int32_t ImageWidth() const { return width; }
  int32_t ImageHeight() const { return height; }
  int32_t FrameCount() const { return frames.Length(); }

  void TraceRefs() override;
};

// frameCount frames side by side; null when the file cannot be loaded.
c_Image* LoadImageStrip(const String& path, int32_t frameCount, int32_t flags);
// Frames of the given size, left to right wrapping to the next row of cells;
// null when the file cannot be loaded.
c_Image* LoadImageGrid(const String& path, int32_t frameWidth, int32_t frameHeight,
                       int32_t frameCount, int32_t flags);
