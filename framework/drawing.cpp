// The drawing API over drawContext.
//
// [SECTION] Globals and the context
// [SECTION] Device, frame reset
// [SECTION] Matrix
// [SECTION] Colour, alpha, blend, clip
// [SECTION] Drawing
#include "framework/drawing.h"

#include <cmath>

#include "framework/app.h"
#include "framework/font.h"
#include "framework/image.h"

// ---- [SECTION] Globals and the context

GlobalRef<gxtkGraphics> graphicsDevice;
GlobalRef<gxtkGraphics> renderDevice;
GlobalRef<c_GraphicsContext> drawContext;

c_GraphicsContext::c_GraphicsContext()
    : matrixStack(Array<float>::NewArray(InitialMatrixStackFloats)) {}

void c_GraphicsContext::TraceRefs() {
  Object::TraceRefs();
  defaultFont.Trace();
  currentFont.Trace();
  matrixStack.Trace();
}

void InitDrawingGlobals() {
  graphicsDevice = nullptr;
  renderDevice = nullptr;
  drawContext = GcNew<c_GraphicsContext>();
}

namespace {

bool IsIdentity(const c_GraphicsContext* g) {
  return g->a == 1 && g->b == 0 && g->c == 0 && g->d == 1 && g->tx == 0 && g->ty == 0;
}

// Stores a matrix into the context and marks the device's copy stale.
void StoreMatrix(float a, float b, float c, float d, float tx, float ty) {
  c_GraphicsContext* g = drawContext;
  g->a = a;
  g->b = b;
  g->c = c;
  g->d = d;
  g->tx = tx;
  g->ty = ty;
  g->isTransformed = IsIdentity(g) ? 0 : 1;
  g->matrixDirty = 1;
}

// The device for a call that reaches it, with the matrix brought up to date;
// null outside a render.
gxtkGraphics* DrawingDevice() {
  if (drawContext->matrixDirty) EnsureDeviceMatrix();
  return renderDevice;
}

// The frame record, or null for an image without that frame.
c_Frame* FrameOf(c_Image* image, int32_t frame) {
  if (image == nullptr || frame < 0 || frame >= image->frames.Length()) return nullptr;
  return image->frames[frame];
}

}  // namespace

// ---- [SECTION] Device, frame reset

void InstallGraphicsDevice(gxtkGraphics* device) { graphicsDevice = device; }

int32_t ScreenWidth() { return deviceWidth; }
int32_t ScreenHeight() { return deviceHeight; }

void ResetDrawState() {
  renderDevice = graphicsDevice.get();
  c_GraphicsContext* g = drawContext;
  g->matrixDepth = 0;
  StoreMatrix(1, 0, 0, 1, 0, 0);  // sent by the first drawing call
  SetDrawColor(255.0f, 255.0f, 255.0f);
  SetDrawAlpha(1);
  SetDrawBlend(0);
  SetClipRect(0, 0, static_cast<float>(deviceWidth), static_cast<float>(deviceHeight));
}

void EnsureDeviceMatrix() {
  gxtkGraphics* device = renderDevice;
  if (device == nullptr) return;
  c_GraphicsContext* g = drawContext;
  device->ChangeMatrix(g->a, g->b, g->c, g->d, g->tx, g->ty);
  g->matrixDirty = 0;
}

// ---- [SECTION] Matrix

void SetDrawMatrix(float a, float b, float c, float d, float tx, float ty) {
  StoreMatrix(a, b, c, d, tx, ty);
}

void SetDrawMatrix(Array<float> v) {
  if (v.Length() < 6) return;
  StoreMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void MultiplyDrawMatrix(float a, float b, float c, float d, float tx, float ty) {
  const c_GraphicsContext* g = drawContext;
  StoreMatrix(g->a * a + g->c * b, g->b * a + g->d * b, g->a * c + g->c * d,
              g->b * c + g->d * d, g->a * tx + g->c * ty + g->tx,
              g->b * tx + g->d * ty + g->ty);
}

void MultiplyDrawMatrix(Array<float> v) {
  if (v.Length() < 6) return;
  MultiplyDrawMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void TranslateDraw(float x, float y) { MultiplyDrawMatrix(1, 0, 0, 1, x, y); }

void RotateDraw(float angle) {
  // Radians in single precision; sine and cosine in double, then rounded, so
  // the results match on every platform's float unit.
  float r = angle * 0.0174532924f;
  float s = static_cast<float>(std::sin(static_cast<double>(r)));
  float k = static_cast<float>(std::cos(static_cast<double>(r)));
  MultiplyDrawMatrix(k, -s, s, k, 0, 0);
}

void ScaleDraw(float sx, float sy) { MultiplyDrawMatrix(sx, 0, 0, sy, 0, 0); }

void SaveDrawMatrix() {
  c_GraphicsContext* g = drawContext;
  int32_t length = g->matrixStack.Length();
  if (g->matrixDepth + 6 > length) {
    g->matrixStack = g->matrixStack.get().Resized(length > 0 ? length * 2 : 6 * 32);
  }
  Array<float> stack = g->matrixStack;
  int32_t i = g->matrixDepth;
  stack[i] = g->a;
  stack[i + 1] = g->b;
  stack[i + 2] = g->c;
  stack[i + 3] = g->d;
  stack[i + 4] = g->tx;
  stack[i + 5] = g->ty;
  g->matrixDepth = i + 6;
}

void RestoreDrawMatrix() {
  c_GraphicsContext* g = drawContext;
  if (g->matrixDepth < 6) return;
  int32_t i = g->matrixDepth - 6;
  Array<float> stack = g->matrixStack;
  StoreMatrix(stack[i], stack[i + 1], stack[i + 2], stack[i + 3], stack[i + 4], stack[i + 5]);
  g->matrixDepth = i;
}

// ---- [SECTION] Colour, alpha, blend, clip

void SetDrawColor(float r, float g, float b) {
  c_GraphicsContext* context = drawContext;
  context->red = r;
  context->green = g;
  context->blue = b;
  if (renderDevice) renderDevice->ChangeColor(r, g, b);
}

void SetDrawColor(double rgb) {
  // Truncated toward zero to 32 bits; only the low 24 bits matter, so values
  // beyond 32 bits (or not numbers at all) wrap instead of overflowing.
  double t = std::trunc(rgb);
  uint32_t v = std::isfinite(t) ? static_cast<uint32_t>(static_cast<int64_t>(std::fmod(t, 4294967296.0)))
                                : 0;
  SetDrawColor(static_cast<float>((v >> 16) & 255), static_cast<float>((v >> 8) & 255),
               static_cast<float>(v & 255));
}

void SetDrawAlpha(float alpha) {
  drawContext->alpha = alpha;
  if (renderDevice) renderDevice->ChangeAlpha(alpha);
}

void SetDrawBlend(int32_t mode) {
  drawContext->blendMode = mode;
  if (renderDevice) renderDevice->ChangeBlend(mode);
}

namespace {
// Toward zero, saturating at the int32 range (NaN gives 0).
int32_t TruncToInt(float v) {
  if (!(v > -2147483648.0f)) return v < 0 ? INT32_MIN : 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}
}  // namespace

void SetClipRect(float x, float y, float width, float height) {
  c_GraphicsContext* g = drawContext;
  g->clipX = x;
  g->clipY = y;
  g->clipWidth = width;
  g->clipHeight = height;
  if (renderDevice) {
    renderDevice->ChangeClip(TruncToInt(x), TruncToInt(y), TruncToInt(width), TruncToInt(height));
  }
}

// ---- [SECTION] Drawing

void ClearScreen(float r, float g, float b) {
  if (renderDevice) renderDevice->ClearView(r, g, b);
}

void DrawLineSegment(float x1, float y1, float x2, float y2) {
  if (gxtkGraphics* device = DrawingDevice()) device->PlotLine(x1, y1, x2, y2);
}

namespace {

// The whole frame of image, its handle at (x, y) in the current matrix.
void BlitFrame(gxtkGraphics* device, c_Image* image, c_Frame* f, float x, float y) {
  if (image->flags & ImageFlagWhole) {
    device->BlitSurface(image->surface, x, y);
  } else {
    device->BlitSurfaceRegion(image->surface, x, y, f->x, f->y, image->width, image->height);
  }
}

// Turns and scales about the image's handle, placed at (x, y).
void PushRotScale(c_Image* image, float x, float y, float rotation, float sx, float sy) {
  SaveDrawMatrix();
  TranslateDraw(x, y);
  RotateDraw(rotation);
  ScaleDraw(sx, sy);
  TranslateDraw(-image->handleX, -image->handleY);
}

}  // namespace

void DrawImageAt(c_Image* image, float x, float y, int32_t frame) {
  c_Frame* f = FrameOf(image, frame);
  if (f == nullptr) return;
  gxtkGraphics* device = DrawingDevice();
  if (device) BlitFrame(device, image, f, x - image->handleX, y - image->handleY);
}

void DrawImageRegion(c_Image* image, float x, float y, int32_t srcX, int32_t srcY,
                     int32_t srcWidth, int32_t srcHeight, int32_t frame) {
  c_Frame* f = FrameOf(image, frame);
  if (f == nullptr) return;
  gxtkGraphics* device = DrawingDevice();
  if (device == nullptr) return;
  device->BlitSurfaceRegion(image->surface, x - image->handleX, y - image->handleY, srcX + f->x,
                            srcY + f->y, srcWidth, srcHeight);
}

void DrawImageRotScaled(c_Image* image, float x, float y, float rotation, float scaleX,
                        float scaleY, int32_t frame) {
  c_Frame* f = FrameOf(image, frame);
  if (f == nullptr) return;
  PushRotScale(image, x, y, rotation, scaleX, scaleY);
  if (gxtkGraphics* device = DrawingDevice()) BlitFrame(device, image, f, 0, 0);
  RestoreDrawMatrix();
}

void DrawImageRegionRotScaled(c_Image* image, float x, float y, int32_t srcX, int32_t srcY,
                              int32_t srcWidth, int32_t srcHeight, float rotation,
                              float scaleX, float scaleY, int32_t frame) {
  c_Frame* f = FrameOf(image, frame);
  if (f == nullptr) return;
  PushRotScale(image, x, y, rotation, scaleX, scaleY);
  if (gxtkGraphics* device = DrawingDevice()) {
    device->BlitSurfaceRegion(image->surface, 0, 0, srcX + f->x, srcY + f->y, srcWidth,
                              srcHeight);
  }
  RestoreDrawMatrix();
}
