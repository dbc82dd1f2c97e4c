// Shared fixtures of the drawing, image and font tests: a host that can load
// files without a display (the shared headless host), a real window for pixel
// tests, a temporary folder of small PNGs written by the test itself, and a
// device that records the calls the drawing API makes.
#pragma once


#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/drawing.h"
#include "framework/files.h"
#include "framework/font.h"
#include "framework/image.h"
#include "host/glfw_game.h"
#include "tests/support/heap_fixture.h"
#include "tests/support/host/fake_platform.h"
#include "tests/support/host/png_writer.h"
#include "tests/support/temp_folder.h"

namespace drawtest {

// ---- [SECTION] Host and globals

// The collector, the drawing globals and a desktop host (its file services
// need no window). With a display, GLFW is started and the real platform used.
inline void StartHost(bool display) {
  twtest::StartCollector();
  if (currentHost == nullptr) {
    if (display) {
      twtest::StartDisplayHost();
    } else {
      twtest::HeadlessHost();
    }
  }
  gameHost = currentHost;
  InitDrawingGlobals();
  defaultImageFlags = 0;
}

// A device that draws nothing and records what the drawing API sends it.
class RecordingGraphics : public gxtkGraphics {
 public:
  struct Call {
    std::string op;
    std::vector<float> args;
    gxtkSurface* surface = nullptr;
  };
  std::vector<Call> calls;

  int32_t ChangeMatrix(float a, float b, float c, float d, float tx, float ty) override {
    calls.push_back({"matrix", {a, b, c, d, tx, ty}});
    return gxtkGraphics::ChangeMatrix(a, b, c, d, tx, ty);
  }
  int32_t ChangeColor(float r, float g, float b) override {
    calls.push_back({"color", {r, g, b}});
    return 0;
  }
  int32_t ChangeAlpha(float alpha) override {
    calls.push_back({"alpha", {alpha}});
    return 0;
  }
  int32_t ChangeBlend(int32_t mode) override {
    calls.push_back({"blend", {float(mode)}});
    return 0;
  }
  int32_t ChangeClip(int32_t x, int32_t y, int32_t w, int32_t h) override {
    calls.push_back({"clip", {float(x), float(y), float(w), float(h)}});
    return 0;
  }
  int32_t PlotLine(float x1, float y1, float x2, float y2) override {
    calls.push_back({"line", {x1, y1, x2, y2}});
    return 0;
  }
  int32_t BlitSurface(gxtkSurface* s, float x, float y) override {
    calls.push_back({"blit", {x, y}, s});
    return 0;
  }
  int32_t BlitSurfaceRegion(gxtkSurface* s, float x, float y, int32_t sx, int32_t sy,
                            int32_t sw, int32_t sh) override {
    calls.push_back({"region", {x, y, float(sx), float(sy), float(sw), float(sh)}, s});
    return 0;
  }

  std::vector<Call> Named(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
};

// ---- [SECTION] Temporary folder of test images

// The shared temporary folder with writers that answer runtime paths.
class ImageFolder {
 public:
  const std::string& Path() const { return folder_.Root(); }
  std::string File(const std::string& name) const { return folder_.Path(name); }
  String Str(const std::string& name) const { return String::FromUtf8(File(name)); }

  // A w x h RGBA PNG whose pixel (x, y) is pixel(x, y) as 0xAARRGGBB.
  String WritePng(const std::string& name, int w, int h,
                  const std::function<uint32_t(int, int)>& pixel) const {
    std::vector<uint32_t> argb;
    argb.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) argb.push_back(pixel(x, y));
    if (!twtest::WriteArgbPng(File(name), w, h, argb, true)) std::abort();
    return Str(name);
  }
  // A plain opaque w x h PNG.
  String WriteBlank(const std::string& name, int w, int h) const {
    return WritePng(name, w, h, [](int, int) { return 0xff808080u; });
  }
  String WriteText(const std::string& name, const std::string& bytes) const {
    folder_.Write(name, bytes);
    return Str(name);
  }

 private:
  twtest::TempFolder folder_{"tw-drawing"};
};

}  // namespace drawtest
