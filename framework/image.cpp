// Images, frames and the image loaders.
#include "framework/image.h"

#include "framework/drawing.h"
#include "framework/files.h"
#include "graphics/graphics.h"
#include "runtime/errors.h"

// Opens picture files through the graphics device and cuts each surface into frames of equal size.
// The loaders create an image only once its surface is open; InitStrip or InitGrid then lists the
// frames and ends with ApplyLoadFlags. That last step reads the surface, size and frame list, so
// all three must be set before it.
int32_t defaultImageFlags = 0;

namespace {

[[noreturn]] void FrameOutside() { RaiseError(String("Image frame outside surface")); }

// A set surface marks an initialised image, so both Init methods call this before they store
// theirs.
void CheckUninitialised(const c_Image* image) {
  if (image->surface) RaiseError(String("Image already initialized"));
}

// A surface from the data folder, or null. A failed load prints one line
// naming the path the caller gave, so a missing asset is easy to find.
gxtkSurface* OpenImageSurface(const String& path) {
  gxtkSurface* surface = nullptr;
  // Without a graphics device the surface stays null and takes the same path as a failed load.
  if (graphicsDevice) surface = graphicsDevice->OpenSurface(ResolveDataPath(path));
  if (surface == nullptr) PrintLine(String("Error - Unable to load image: ") + path);
  return surface;
}

}  // namespace

void c_Image::TraceRefs() {
  Object::TraceRefs();
  surface.Trace();
  frames.Trace();
  sourceImage.Trace();
}

c_Image* c_Image::InitStrip(gxtkSurface* s, int32_t frameCount, int32_t flagsIn) {
  CheckUninitialised(this);
  if (frameCount < 1) frameCount = 1;  // no division by zero
  surface = s;
  // The division drops the remainder: a surface 100 wide with 3 frames gives frames 33 wide at 0,
  // 33 and 66, and the last column belongs to none.
  width = s->SurfaceWidth() / frameCount;
  height = s->SurfaceHeight();
  Array<c_Frame*> list = Array<c_Frame*>::NewArray(frameCount);
  for (int32_t i = 0; i < frameCount; ++i) list[i] = GcNew<c_Frame>(i * width, 0);
  frames = list;
  ApplyLoadFlags(flagsIn);
  return this;
}

c_Image* c_Image::InitGrid(gxtkSurface* s, int32_t x, int32_t y, int32_t frameWidth,
                           int32_t frameHeight, int32_t frameCount, int32_t flagsIn,
                           c_Image* source, int32_t srcX, int32_t srcY, int32_t srcWidth,
                           int32_t srcHeight) {
  CheckUninitialised(this);
  surface = s;
  sourceImage = source;
  width = frameWidth;
  height = frameHeight;
  Array<c_Frame*> list = Array<c_Frame*>::NewArray(frameCount);
  // The cursor runs in 64 bits so that no sum of 32-bit sizes can wrap.
  int64_t cx = x, cy = y;
  for (int32_t i = 0; i < list.Length(); ++i) {
    // A frame that would cross the right edge goes to the next row at the left edge of the source
    // rectangle, not at x. With srcWidth 100, width 40 and x 30, the first frame sits at 30 and
    // the second, which would end at 110, at 0.
    if (cx + width > srcWidth) {
      cy += height;
      if (width > srcWidth) FrameOutside();
      cx = 0;
    }
    if (cy + height > srcHeight) FrameOutside();
    list[i] = GcNew<c_Frame>(static_cast<int32_t>(srcX + cx), static_cast<int32_t>(srcY + cy));
    cx += width;
  }
  frames = list;
  ApplyLoadFlags(flagsIn);
  return this;
}

void c_Image::ApplyLoadFlags(int32_t flagsIn) {
  flags = flagsIn;
  // Borders come off before centring, so the handle is the middle of the trimmed frame: a 34 x 34
  // cell with both pad flags becomes 32 x 32 with its handle at 16, 16.
  if (flags & ImageFlagPadX) {
    for (int32_t i = 0; i < frames.Length(); ++i) frames[i]->x += 1;
    width -= 2;
  }
  if (flags & ImageFlagPadY) {
    for (int32_t i = 0; i < frames.Length(); ++i) frames[i]->y += 1;
    height -= 2;
  }
  if (flags & ImageFlagCenter) {
    flags &= ~ImageFlagCenter;
    handleX = width * 0.5f;
    handleY = height * 0.5f;
  }
  if (frames.Length() == 1 && frames[0]->x == 0 && frames[0]->y == 0 &&
      width == surface->SurfaceWidth() && height == surface->SurfaceHeight()) {
    flags |= ImageFlagWhole;
  }
}

void c_Image::SetOrigin(float x, float y) {
  handleX = x;
  handleY = y;
  flags &= ~ImageFlagCenter;
}

c_Image* LoadImageStrip(const String& path, int32_t frameCount, int32_t flags) {
  gxtkSurface* surface = OpenImageSurface(path);
  if (surface == nullptr) return nullptr;
  return GcNew<c_Image>()->InitStrip(surface, frameCount, flags);
}

c_Image* LoadImageGrid(const String& path, int32_t frameWidth, int32_t frameHeight,
                       int32_t frameCount, int32_t flags) {
  gxtkSurface* surface = OpenImageSurface(path);
  if (surface == nullptr) return nullptr;
  return GcNew<c_Image>()->InitGrid(surface, 0, 0, frameWidth, frameHeight, frameCount, flags,
                                    nullptr, 0, 0, surface->SurfaceWidth(),
                                    surface->SurfaceHeight());
}
