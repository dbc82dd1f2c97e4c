/*
 * The GL call table's entries are swapped for hooks that note their arguments in the active
 * recorder and then forward to the real GL. Hooks for binds and for texturing also keep a shadow
 * of that state, which the draw hooks use to tell the texture in effect. A refused texture size
 * stays out of GL and leaves an error for the next error query. Devices are made on one shared
 * host, whose window must be open first, and view readback and temporary image files serve the
 * tests built on top.
 */
#include "tests/graphics/support/graphics_fixture.h"

#include <GLFW/glfw3.h>
#include "tests/support/host/fake_platform.h"
#include "tests/support/host/png_writer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/gc.h"
#include "tests/support/host/game_window.h"

namespace {

QzGlfwGame* host = nullptr;
// Set only while a GlRecorder exists. The hooks use it without a null check, so the table must not
// point at them outside that time.
GlRecorder* active = nullptr;
// Reset leaves this and textureEnabled alone: a draw after a Reset still reports a texture bound
// before it.
GLuint boundTexture = 0;
bool textureEnabled = false;
GLenum pendingError = GL_NO_ERROR;

// Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, but 100 & 99 is 96.
// Zero and negative sizes fail the first test.
bool IsPowerOfTwo(GLsizei n) { return n > 0 && (n & (n - 1)) == 0; }

void RecEnable(GLenum cap) {
  if (cap == GL_SCISSOR_TEST) active->toggles.push_back({cap, true});
  if (cap == GL_TEXTURE_2D) textureEnabled = true;
  realGlCalls.Enable(cap);
}
void RecDisable(GLenum cap) {
  if (cap == GL_SCISSOR_TEST) active->toggles.push_back({cap, false});
  if (cap == GL_TEXTURE_2D) textureEnabled = false;
  realGlCalls.Disable(cap);
}
void RecBlendFunc(GLenum s, GLenum d) {
  active->blends.push_back({s, d});
  realGlCalls.BlendFunc(s, d);
}
void RecScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  active->scissors.push_back({x, y, w, h});
  realGlCalls.Scissor(x, y, w, h);
}
void RecDrawArrays(GLenum mode, GLint first, GLsizei count) {
  active->draws.push_back({false, mode, first, count, textureEnabled ? boundTexture : 0});
  realGlCalls.DrawArrays(mode, first, count);
}
void RecDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  active->draws.push_back({true, mode, 0, count, textureEnabled ? boundTexture : 0});
  realGlCalls.DrawElements(mode, count, type, indices);
}
void RecClear(GLbitfield mask) {
  ++active->clears;
  realGlCalls.Clear(mask);
}
void RecBindTexture(GLenum target, GLuint name) {
  active->binds.push_back(name);
  boundTexture = name;
  realGlCalls.BindTexture(target, name);
}
void RecTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                   GLenum format, GLenum type, const GLvoid* data) {
  // Noted before the size check, so a refused attempt is listed too.
  active->texImages.push_back({w, h});
  if (active->rejectNonPowerOfTwo && !(IsPowerOfTwo(w) && IsPowerOfTwo(h))) {
    pendingError = GL_INVALID_VALUE;
    return;
  }
  realGlCalls.TexImage2D(target, level, internal, w, h, border, format, type, data);
}
void RecTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                      GLenum format, GLenum type, const GLvoid* data) {
  active->texSubImages.push_back({x, y, w, h});
  realGlCalls.TexSubImage2D(target, level, x, y, w, h, format, type, data);
}
GLenum RecGetError() {
  GLenum e = pendingError;
  pendingError = GL_NO_ERROR;
  // Real GL is asked even when the simulated error wins, so its own error does not linger until a
  // later query.
  GLenum real = realGlCalls.GetError();
  return e != GL_NO_ERROR ? e : real;
}

}  // namespace

QzGlfwGame* TestHost() {
  if (host) return host;
  // The collector starts before the host is made.
  GcInit();
  host = twtest::StartDisplayHost();
  return host;
}

QzGlfwGame* TestWindowHost() {
  QzGlfwGame* h = TestHost();
  // A window that a test has put in place of the first one is kept.
  if (!h->windowHandle) h->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
  return h;
}

GlRecorder::GlRecorder() {
  active = this;
  // Drops a simulated error that an earlier recorder's test never read.
  pendingError = GL_NO_ERROR;
  glCalls.Enable = RecEnable;
  glCalls.Disable = RecDisable;
  glCalls.BlendFunc = RecBlendFunc;
  glCalls.Scissor = RecScissor;
  glCalls.DrawArrays = RecDrawArrays;
  glCalls.DrawElements = RecDrawElements;
  glCalls.Clear = RecClear;
  glCalls.BindTexture = RecBindTexture;
  glCalls.TexImage2D = RecTexImage2D;
  glCalls.TexSubImage2D = RecTexSubImage2D;
  glCalls.GetError = RecGetError;
}

GlRecorder::~GlRecorder() {
  // The table goes back first, so no hook can run once active is null.
  RestoreGlCalls();
  active = nullptr;
}

// Clears what was recorded but keeps rejectNonPowerOfTwo, so a test can reset midway without
// changing the driver it plays.
void GlRecorder::Reset() {
  draws.clear();
  binds.clear();
  scissors.clear();
  blends.clear();
  toggles.clear();
  texImages.clear();
  texSubImages.clear();
  clears = 0;
}

std::string GlRecorder::DrawSummary() const {
  std::ostringstream out;
  for (const RecordedDraw& d : draws) {
    const char* mode = d.mode == GL_POINTS         ? "POINTS"
                       : d.mode == GL_LINES        ? "LINES"
                       : d.mode == GL_TRIANGLES    ? "TRIANGLES"
                       : d.mode == GL_TRIANGLE_FAN ? "TRIANGLE_FAN"
                                                   : "?";
    if (out.tellp() > 0) out << ' ';
    out << mode;
    if (d.elements) {
      out << " indexed " << d.count;
    } else {
      out << ' ' << d.first << '+' << d.count;
    }
    if (d.texture != 0) out << " tex " << d.texture;
  }
  return out.str();
}

void BeginTestFrame(gxtkGraphics* device) {
  device->StartFrame();
  device->ChangeMatrix(1, 0, 0, 1, 0, 0);
  device->ChangeColor(255, 255, 255);
  device->ChangeAlpha(1);
  device->ChangeBlend(0);
  device->ChangeClip(0, 0, device->ViewWidth(), device->ViewHeight());
}

gxtkGraphics* NewTestDevice() {
  TestWindowHost();
  return GcNew<gxtkGraphics>();
}

const twtest::TempFolder& TestFolder() {
  static const twtest::TempFolder folder("tw-graphics");
  return folder;
}

std::string WritePng(const std::string& name, int w, int h, int components,
                     const std::vector<uint8_t>& bytes) {
  std::string path = TestFolder().Path(name);
  if (!twtest::WritePng(path, w, h, components, bytes.data())) {
    // A non-fatal failure: the path is still returned and the calling test runs on.
    ADD_FAILURE() << "cannot write " << path;
  }
  return path;
}

std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  return TestFolder().Write(name, bytes);
}

std::vector<uint32_t> CaptureView(gxtkGraphics* device) {
  int32_t w = device->ViewWidth(), h = device->ViewHeight();
  Array<int32_t> pixels = Array<int32_t>::NewArray(w * h);
  device->CapturePixels(pixels, 0, 0, w, h, 0, w);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  // The cast keeps the bits, so opaque white, -1 as a signed value, compares equal to 0xffffffff.
  for (int32_t i = 0; i < w * h; ++i) out[i] = static_cast<uint32_t>(pixels[i]);
  return out;
}
