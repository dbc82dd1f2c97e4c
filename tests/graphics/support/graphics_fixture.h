// Shared test support for the graphics device: one real host window (under
// the test's own Xvfb), a GL call recorder installed through the GL call
// table, and a frame start that resets the device the way the framework does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/gl_calls.h"
#include "graphics/graphics.h"
#include "host/glfw_game.h"
#include "tests/support/temp_folder.h"

// The collector, GLFW and one QzKelvaranGame host, made once per process.
QzGlfwGame* TestHost();
// TestHost with a 240 x 480 window open (the game's own window).
QzGlfwGame* TestWindowHost();

// One GL draw call as the recorder saw it.
struct RecordedDraw {
  bool elements;   // glDrawElements (else glDrawArrays)
  GLenum mode;
  GLint first;     // glDrawArrays only
  GLsizei count;   // vertices (arrays) or indices (elements)
  GLuint texture;  // texture bound to GL_TEXTURE_2D at the time, 0 if disabled
};

// Records the GL calls the device issues and forwards them to the real GL.
// Optionally plays a driver that rejects non-power-of-two texture sizes.
struct GlRecorder {
  std::vector<RecordedDraw> draws;
  std::vector<GLuint> binds;
  std::vector<std::vector<GLint>> scissors;      // x, y, w, h
  std::vector<std::pair<GLenum, GLenum>> blends;
  std::vector<std::pair<GLenum, bool>> toggles;  // glEnable/glDisable of scissor
  std::vector<std::pair<GLsizei, GLsizei>> texImages;
  std::vector<std::vector<GLint>> texSubImages;  // x, y, w, h
  int clears = 0;
  bool rejectNonPowerOfTwo = false;

  // Installs the recorder (one at a time); the destructor restores real GL.
  GlRecorder();
  ~GlRecorder();
  void Reset();
  // The draws, space separated: "MODE first+count" (glDrawArrays) or "MODE
  // indexed count" (glDrawElements), then " tex N" while texture N is bound.
  std::string DrawSummary() const;
};

// StartFrame followed by the framework's per-frame reset: identity matrix,
// white, alpha 1, alpha blending, no clip.
void BeginTestFrame(gxtkGraphics* device);
// A fresh device for the current window.
gxtkGraphics* NewTestDevice();

// This process's temporary folder (removed at exit).
const twtest::TempFolder& TestFolder();
// Writes a PNG of w x h pixels with `components` bytes each; returns its path.
std::string WritePng(const std::string& name, int w, int h, int components,
                     const std::vector<uint8_t>& bytes);
// Writes raw bytes to a file in the temporary folder; returns its path.
std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
// The whole view read back as ARGB, top row first (viewWidth x viewHeight).
std::vector<uint32_t> CaptureView(gxtkGraphics* device);
