// Frames of 16 x 16 sprites in the game's 240 x 480 window, drawn either by
// this project's renderer (gxtkGraphics over a GLFW window) or by SDL2's
// renderer with its "opengl" driver, for instruction counts under callgrind.
//
//   graphics_frame_bench ours|sdl SPRITES [FRAMES]
//
// Each frame clears, draws SPRITES alpha-blended sprites of one texture at
// fixed pseudo-random places, and presents (our FinishFrame + swap; SDL's
// RenderPresent, where SDL runs its queued commands). Two warm-up frames run
// first (texture upload, llvmpipe's shader compilation); only the measured
// frames are collected (run callgrind with --collect-atstart=no). Run with
// LP_NUM_THREADS=0 so that Mesa rasterises on this thread and is counted.
#include <GLFW/glfw3.h>
#include <SDL2/SDL.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "host/glfw_game.h"
#include "runtime/gc.h"

namespace {

constexpr int Width = 240;
constexpr int Height = 480;
constexpr int SpriteSize = 16;
constexpr int WarmUpFrames = 2;

struct Place {
  float x, y;
};

// The same places for both renderers: a fixed linear congruential sequence.
std::vector<Place> Places(int count) {
  std::vector<Place> places(count);
  uint32_t seed = 1234;
  for (Place& p : places) {
    seed = seed * 1664525u + 1013904223u;
    p.x = static_cast<float>(seed >> 8 & 255) * (Width - SpriteSize) / 255.0f;
    seed = seed * 1664525u + 1013904223u;
    p.y = static_cast<float>(seed >> 8 & 511) * (Height - SpriteSize) / 511.0f;
  }
  return places;
}

// A round, half-transparent-edged sprite, as ARGB.
std::vector<uint32_t> SpriteArgb() {
  std::vector<uint32_t> argb(SpriteSize * SpriteSize);
  for (int y = 0; y < SpriteSize; ++y)
    for (int x = 0; x < SpriteSize; ++x) {
      int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
      uint32_t alpha = r2 < 150 ? 255 : r2 < 225 ? 128 : 0;
      argb[y * SpriteSize + x] = alpha << 24 | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 200;
    }
  return argb;
}

// Switches callgrind's collection on at the first measured frame and off
// after the last (a no-op outside valgrind).
void ToggleCollection() { CALLGRIND_TOGGLE_COLLECT; }

int RunOurs(int sprites, int frames) {
  GcInit();
  if (!glfwInit()) return 1;
  QzGlfwGame* host = new QzKelvaranGame();
  host->ChangeSwapInterval(0);
  host->OpenWindow(Width, Height, WindowDecorated);
  gxtkGraphics* device = GcNew<gxtkGraphics>();
  gxtkSurface* sprite = device->NewSurface(SpriteSize, SpriteSize);
  std::vector<uint32_t> argb = SpriteArgb();
  sprite->StoreRegion(0, 0, SpriteSize, SpriteSize, reinterpret_cast<int32_t*>(argb.data()),
                      SpriteSize);
  std::vector<Place> places = Places(sprites);
  for (int frame = 0; frame < WarmUpFrames + frames; ++frame) {
    if (frame == WarmUpFrames) ToggleCollection();
    device->StartFrame();
    device->ChangeMatrix(1, 0, 0, 1, 0, 0);
    device->ChangeColor(255, 255, 255);
    device->ChangeAlpha(1);
    device->ChangeBlend(0);
    device->ChangeClip(0, 0, Width, Height);
    device->ClearView(0, 0, 40);
    for (const Place& p : places) device->BlitSurface(sprite, p.x, p.y);
    device->FinishFrame();
    glfwSwapBuffers(host->windowHandle);
  }
  ToggleCollection();
  glfwTerminate();
  return 0;
}

int RunSdl(int sprites, int frames) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Tumblewick v1.0", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, Width, Height, SDL_WINDOW_OPENGL);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!window || !renderer) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(renderer, &info);
  if (std::strcmp(info.name, "opengl") != 0) {
    std::fprintf(stderr, "SDL picked the %s driver, not opengl\n", info.name);
    return 1;
  }
  std::vector<uint32_t> argb = SpriteArgb();
  SDL_Texture* sprite = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STATIC, SpriteSize, SpriteSize);
  SDL_UpdateTexture(sprite, nullptr, argb.data(), SpriteSize * 4);
  SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
  std::vector<Place> places = Places(sprites);
  for (int frame = 0; frame < WarmUpFrames + frames; ++frame) {
    if (frame == WarmUpFrames) ToggleCollection();
    SDL_SetRenderDrawColor(renderer, 0, 0, 40, 255);
    SDL_RenderClear(renderer);
    for (const Place& p : places) {
      SDL_FRect to = {p.x, p.y, SpriteSize, SpriteSize};
      SDL_RenderCopyF(renderer, sprite, nullptr, &to);
    }
    SDL_RenderPresent(renderer);
  }
  ToggleCollection();
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ours|sdl SPRITES [FRAMES]\n", argv[0]);
    return 2;
  }
  int sprites = std::atoi(argv[2]);
  int frames = argc > 3 ? std::atoi(argv[3]) : 5;
  if (std::strcmp(argv[1], "ours") == 0) return RunOurs(sprites, frames);
  if (std::strcmp(argv[1], "sdl") == 0) return RunSdl(sprites, frames);
  return 2;
}
