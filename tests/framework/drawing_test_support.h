// Shared fixtures of the drawing, image and font tests: a host that can load
// files without a display, a real window for pixel tests, a temporary folder
// of small PNGs written by the test itself, a device that records the calls
// the drawing API makes, and a child-process runner for fatal paths.
#pragma once

#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "framework/font.h"
#include "framework/image.h"
#include "host/glfw_game.h"
#include "support/gc_helpers.h"

namespace drawtest {

// ---- [SECTION] Host and globals

// A platform with no monitor, so a host can be made without a display.
class HeadlessPlatform : public HostPlatform {
 public:
  std::vector<QzVideoMode> VideoModes() override { return {}; }
  bool CurrentVideoMode(QzVideoMode*) override { return false; }
};

// The collector, the drawing globals and a desktop host (its file services
// need no window). With a display, GLFW is started and the real platform used.
inline void StartHost(bool display) {
  fwtest::StartCollector();
  if (currentHost == nullptr) {
    if (display) {
      if (!glfwInit()) std::abort();
      new QzKelvaranGame();
    } else {
      new QzKelvaranGame(new HeadlessPlatform());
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

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/tw-drawing-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  String Str(const std::string& name) const { return String::FromUtf8(File(name)); }

  // A w x h RGBA PNG whose pixel (x, y) is pixel(x, y) as 0xAARRGGBB.
  String WritePng(const std::string& name, int w, int h,
                  const std::function<uint32_t(int, int)>& pixel) const {
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t p = pixel(x, y);
        unsigned char* out = &bytes[(static_cast<size_t>(y) * w + x) * 4];
        out[0] = (p >> 16) & 255;
        out[1] = (p >> 8) & 255;
        out[2] = p & 255;
        out[3] = (p >> 24) & 255;
      }
    }
    if (!stbi_write_png(File(name).c_str(), w, h, 4, bytes.data(), w * 4)) std::abort();
    return Str(name);
  }
  // A plain opaque w x h PNG.
  String WriteBlank(const std::string& name, int w, int h) const {
    return WritePng(name, w, h, [](int, int) { return 0xff808080u; });
  }
  String WriteText(const std::string& name, const std::string& bytes) const {
    std::FILE* f = std::fopen(File(name).c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return Str(name);
  }

 private:
  std::string path_;
};

// ---- [SECTION] Child processes for fatal paths

struct ChildResult {
  int status = 0;  // exit status (low 8 bits), or -1000 - signal
  std::string out;
  std::string err;
};

inline std::string DrainFd(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs body in a forked child with empty standard input and captured
// standard output and error; the child ends with status 0 if body returns.
inline ChildResult RunInChild(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "r", stdin);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  ChildResult result;
  result.out = DrainFd(outPipe[0]);  // small outputs: no deadlock between the two
  result.err = DrainFd(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
  return result;
}

// What a fatal runtime error with this message prints and how it ends.
inline void ExpectFatal(const ChildResult& r, const std::string& message) {
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Kelvaran Runtime Error : " + message + "\n\n");
  EXPECT_EQ(r.err, "{{~~~~}}\n\n");
}

}  // namespace drawtest
