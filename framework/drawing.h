// The drawing interface the game sees: free functions over one framework-wide
// drawing state (drawContext) that forward every change to the renderer.
//
// Invariants:
//   - isTransformed is 1 exactly when the context's matrix is not the
//     identity; every matrix operation recomputes it.
//   - The device's matrix is only brought up to date by a drawing call that
//     finds matrixDirty set, so any run of matrix operations between two
//     draws costs one device update.
//   - matrixStack holds matrixDepth / 6 saved matrices; it doubles when full
//     and never shrinks.
// Ownership: the context, the registered device and the device of the
// current render are collector roots (globals below). Functions that reach
// the device need a render under way (renderDevice set by ResetDrawState);
// outside one they do nothing. The matrix functions work at any time.
#pragma once

#include <cstdint>

#include "graphics/graphics.h"
#include "runtime/array.h"
#include "runtime/gc.h"

class c_Font;
class c_Image;

// The one drawing state: matrix and its stack, colour, alpha, blend, clip and
// the fonts. The fonts survive ResetDrawState; everything else is reset.
class c_GraphicsContext : public Object {
 public:
  Ref<c_Font> defaultFont;  // loaded on first use by SetDrawFont(nullptr)
  Ref<c_Font> currentFont;  // used by all text drawing; may be null
  int32_t matrixDepth = 0;  // floats in use on matrixStack, 6 per matrix
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  int32_t isTransformed = 0;
  int32_t matrixDirty = 0;
  float red = 0, green = 0, blue = 0;  // 0-255
  float alpha = 0;                     // 0-1
  int32_t blendMode = 0;               // 0 alpha blending, 1 additive
  float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
  ArrayRef<float> matrixStack;  // room for 32 matrices before it grows

  c_GraphicsContext();
  void TraceRefs() override;
};

// Size of the matrix stack a new context starts with (32 matrices).
constexpr int32_t InitialMatrixStackFloats = 192;

extern GlobalRef<gxtkGraphics> graphicsDevice;  // registered device or null
extern GlobalRef<gxtkGraphics> renderDevice;    // device while rendering, else null
extern GlobalRef<c_GraphicsContext> drawContext;

// Gives the drawing globals their initial values (a fresh context, no
// devices). Called once by InitFrameworkGlobals.
void InitDrawingGlobals();

// Registers the device made by the delegate's start handler.
void InstallGraphicsDevice(gxtkGraphics* device);
// The window size cached before each update and render.
int32_t ScreenWidth();
int32_t ScreenHeight();
// Start-of-render reset: sets renderDevice, identity matrix (sent lazily),
// white, alpha 1, alpha blending, clip to the whole window.
void ResetDrawState();
// Sends the context's matrix to the device and clears matrixDirty.
void EnsureDeviceMatrix();

// ---- [SECTION] Matrix (context only; the device learns of it at the next draw)
void SetDrawMatrix(float a, float b, float c, float d, float tx, float ty);
// values must hold at least six floats; a shorter array changes nothing.
void SetDrawMatrix(Array<float> values);
// Composes onto the current matrix: the argument applies to points first.
void MultiplyDrawMatrix(float a, float b, float c, float d, float tx, float ty);
void MultiplyDrawMatrix(Array<float> values);
void TranslateDraw(float x, float y);
// Degrees; positive turns the x axis towards negative y (counter-clockwise
// on screen, since y points down).
void RotateDraw(float angle);
void ScaleDraw(float sx, float sy);
void SaveDrawMatrix();
// Pops the last saved matrix; with nothing saved the matrix is unchanged.
void RestoreDrawMatrix();

// ---- [SECTION] State forwarded to the device
void SetDrawColor(float r, float g, float b);
// A packed 0xRRGGBB value. Taken as a double so every 24-bit colour,
// including white, arrives exactly (a float cannot hold 0xFFFFFF).
void SetDrawColor(double rgb);
void SetDrawAlpha(float alpha);
void SetDrawBlend(int32_t mode);
// Stores the floats; the device clips to them truncated toward zero.
void SetClipRect(float x, float y, float width, float height);

// ---- [SECTION] Drawing
void ClearScreen(float r, float g, float b);
void DrawLineSegment(float x1, float y1, float x2, float y2);
// One frame with its handle placed at (x, y).
void DrawImageAt(c_Image* image, float x, float y, int32_t frame = 0);
// One frame turned (degrees) and scaled about its handle, which lands on (x, y).
void DrawImageRotScaled(c_Image* image, float x, float y, float rotation, float scaleX,
                        float scaleY, int32_t frame = 0);
// The rectangle (srcX, srcY, srcWidth, srcHeight) of a frame, in frame pixels.
void DrawImageRegion(c_Image* image, float x, float y, int32_t srcX, int32_t srcY,
                     int32_t srcWidth, int32_t srcHeight, int32_t frame = 0);
void DrawImageRegionRotScaled(c_Image* image, float x, float y, int32_t srcX, int32_t srcY,
                              int32_t srcWidth, int32_t srcHeight, float rotation,
                              float scaleX, float scaleY, int32_t frame = 0);
