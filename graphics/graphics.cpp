// The batching renderer's device side: the frame and the GL state both
// backends share. The primitives that write vertices into the batch live in
// primitives.cpp, surfaces' file loading and pixel transfer in
// surface_io.cpp, the backends in fixed_backend.cpp (desktop) and
// shader_backend.cpp (browser). Index:
// [SECTION] Construction and frame
// [SECTION] Batch: restart, flush
// [SECTION] State: clear, colour, blend, clip, matrix
#include "graphics/graphics.h"

#include "graphics/gl_calls.h"
#include "host/game_host.h"

namespace {
// The window's size now, or 0 x 0 with no host or no window.
void WindowSize(int32_t* width, int32_t* height) {
  *width = *height = 0;
  if (currentHost) currentHost->CurrentWindowSize(width, height);
}
}  // namespace

// ---- [SECTION] Construction and frame

gxtkGraphics::gxtkGraphics()
    : viewWidth(0), viewHeight(0), packedColor(0xffffffffu), red(255), green(255), blue(255),
      alpha(1), a(1), b(0), c(0), d(1), tx(0), ty(0), isTransformed(false),
      batchBackend(DefaultBatchBackend()) {
  WindowSize(&viewWidth, &viewHeight);
}

int32_t gxtkGraphics::ViewWidth() { return viewWidth; }
int32_t gxtkGraphics::ViewHeight() { return viewHeight; }

// Where the window scales the picture up (or centres it in full screen), the
// frame is drawn one to one into the framebuffer's top-left corner and
// FinishFrame shows it enlarged. Otherwise the frame is drawn straight to
// the window, exactly as without scaling.
int32_t gxtkGraphics::StartFrame() {
  batchBackend->BeginFrame();
  int32_t fbWidth = 0, fbHeight = 0;
  placement = HostPicture();
  if (currentHost && currentHost->PicturePlacement(&placement)) {
    viewWidth = placement.width;
    viewHeight = placement.height;
    fbWidth = placement.width;
    fbHeight = placement.height;
    viewBottom = placement.frameHeight - placement.height;
    viewPlaced = true;
  } else {
    WindowSize(&viewWidth, &viewHeight);
    if (currentHost) currentHost->FramebufferSize(&fbWidth, &fbHeight);
    viewBottom = 0;
    viewPlaced = false;
  }
  glCalls.Viewport(0, viewBottom, fbWidth, fbHeight);
  // One unit is one window coordinate, y down, whatever the framebuffer's size.
  batchBackend->SetView(*this, viewWidth, viewHeight);
  glCalls.Enable(GL_BLEND);
  glCalls.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  batchCount = 0;
  return 1;
}

namespace {

int32_t PowerOfTwoFrom(int32_t n) {
  int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}

// The picture, drawn one to one at the framebuffer's top left, copied into
// a texture and drawn back as one quad of whole-pixel scale on black. Nearest
// sampling at a whole scale makes every picture pixel exactly scale x scale
// framebuffer pixels: the enlarged frame is the frame, pixel for pixel.
// State first, then drawing, as a backend's render of a draw list does:
// EnlargeState makes the texture current (and sized), copies the picture
// into it and sets the whole framebuffer's viewport and projection;
// DrawEnlarged clears around the picture where that shows and draws it.

// Makes (once per context) and sizes the texture, and binds it; returns its
// size in *tw, *th.
void BindEnlargeTexture(gxtkGraphics& g, const HostPicture& p, int32_t* tw, int32_t* th) {
  if (g.enlargeSerial != glContextSerial) {
    GLuint name = 0;
    glCalls.GenTextures(1, &name);
    g.enlargeTexture = name;
    g.enlargeSerial = glContextSerial;
    g.enlargeTextureWidth = 0;
  }
  glCalls.BindTexture(GL_TEXTURE_2D, g.enlargeTexture);
  *tw = PowerOfTwoFrom(p.width);
  *th = PowerOfTwoFrom(p.height);
  if (*tw == g.enlargeTextureWidth && *th == g.enlargeTextureHeight) return;
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glCalls.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glCalls.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, *tw, *th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  g.enlargeTextureWidth = *tw;
  g.enlargeTextureHeight = *th;
}

void EnlargeState(gxtkGraphics& g, const HostPicture& p, int32_t* tw, int32_t* th) {
  BindEnlargeTexture(g, p, tw, th);
  glCalls.Disable(GL_SCISSOR_TEST);
  glCalls.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, g.viewBottom, p.width, p.height);
  glCalls.Viewport(0, 0, p.frameWidth, p.frameHeight);
  g.batchBackend->SetView(g, p.frameWidth, p.frameHeight);
}

void DrawEnlarged(gxtkGraphics& g, const HostPicture& p, int32_t tw, int32_t th) {
  // Black around the picture, where it will be seen: a frame shown by its
  // picture's rectangle alone needs none (the quad covers that rectangle),
  // and clearing a whole screen is most of a software rasteriser's work.
  if (!p.pictureOnly) {
    glCalls.ClearColor(0, 0, 0, 1);
    glCalls.Clear(GL_COLOR_BUFFER_BIT);
  }
  glCalls.Disable(GL_BLEND);
  // The texture's rows run bottom-up: its row 0 is the picture's last.
  float left = static_cast<float>(p.left), top = static_cast<float>(p.top);
  float right = left + static_cast<float>(p.width * p.scale);
  float bottom = top + static_cast<float>(p.height * p.scale);
  float u = static_cast<float>(p.width) / static_cast<float>(tw);
  float v = static_cast<float>(p.height) / static_cast<float>(th);
  gxtkVertex* q = g.vertexBuffer;
  q[0] = {left, top, 0, v, 0xffffffffu};
  q[1] = {right, top, u, v, 0xffffffffu};
  q[2] = {right, bottom, u, 0, 0xffffffffu};
  q[3] = {left, bottom, 0, 0, 0xffffffffu};
  g.batchBackend->DrawPicture(g);
  glCalls.Enable(GL_BLEND);
}

}  // namespace

int32_t gxtkGraphics::FinishFrame() {
  if (batchCount != 0) FlushBatch();
  if (viewPlaced) {
    int32_t tw = 0, th = 0;
    EnlargeState(*this, placement, &tw, &th);
    DrawEnlarged(*this, placement, tw, th);
  }
  batchBackend->EndFrame();
  return 0;
}

int32_t gxtkGraphics::ReleaseGraphics() { return 0; }

// ---- [SECTION] Batch: restart, flush

gxtkVertex* gxtkGraphics::RestartBatch(int32_t kind, int32_t count, gxtkSurface* surface) {
  if (batchCount != 0) FlushBatch();
  batchKind = kind;
  batchSurface = surface;
  batchCount = count;
  return vertexBuffer;
}

void gxtkGraphics::FlushBatch() {
  batchBackend->DrawBatch(*this);
  batchCount = 0;
}

// ---- [SECTION] State: clear, colour, blend, clip, matrix

int32_t gxtkGraphics::ClearView(float r, float g, float b) {
  batchCount = 0;  // what was drawn before the clear would be cleared anyway
  glCalls.ClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  glCalls.Clear(GL_COLOR_BUFFER_BIT);
  return 0;
}

namespace {
// Premultiplied colour bytes R, G, B, A in memory order. Not clamped: the
// caller keeps channels within 0-255 and alpha within 0-1.
uint32_t PackColour(float r, float g, float b, float alpha) {
  uint32_t ia = static_cast<uint32_t>(static_cast<int32_t>(255.0f * alpha));
  uint32_t ib = static_cast<uint32_t>(static_cast<int32_t>(b * alpha));
  uint32_t ig = static_cast<uint32_t>(static_cast<int32_t>(g * alpha));
  uint32_t ir = static_cast<uint32_t>(static_cast<int32_t>(r * alpha));
  return ia << 24 | ib << 16 | ig << 8 | ir;
}
}  // namespace

int32_t gxtkGraphics::ChangeAlpha(float newAlpha) {
  alpha = newAlpha;
  packedColor = PackColour(red, green, blue, alpha);
  return 0;
}

int32_t gxtkGraphics::ChangeColor(float r, float g, float b) {
  red = r;
  green = g;
  blue = b;
  packedColor = PackColour(red, green, blue, alpha);
  return 0;
}

int32_t gxtkGraphics::ChangeBlend(int32_t mode) {
  if (batchCount != 0) FlushBatch();
  glCalls.BlendFunc(GL_ONE, mode == 1 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  return 0;
}

int32_t gxtkGraphics::ChangeClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (batchCount != 0) FlushBatch();
  int32_t fullWidth = ViewWidth();
  int32_t fullHeight = ViewHeight();
  if (x == 0 && y == 0 && width == fullWidth && height == fullHeight) {
    if (viewPlaced) {
      // The view is part of a larger framebuffer: clearing the view must
      // not clear (and cost) the rest of it.
      glCalls.Enable(GL_SCISSOR_TEST);
      glCalls.Scissor(0, viewBottom, fullWidth, fullHeight);
    } else {
      glCalls.Disable(GL_SCISSOR_TEST);
    }
  } else {
    glCalls.Enable(GL_SCISSOR_TEST);
    // GL counts rows bottom-up, from the framebuffer's bottom edge.
    glCalls.Scissor(x, viewBottom + fullHeight - y - height, width, height);
  }
  return 0;
}

int32_t gxtkGraphics::ChangeMatrix(float ma, float mb, float mc, float md, float mtx, float mty) {
  a = ma;
  b = mb;
  c = mc;
  d = md;
  tx = mtx;
  ty = mty;
  isTransformed = !(ma == 1 && mb == 0 && mc == 0 && md == 1 && mtx == 0 && mty == 0);
  return 0;
}
