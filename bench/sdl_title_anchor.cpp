// The anchor for the program's figures: the game's title frame drawn with
// SDL2's renderer from the same generated images, at the same 12 updates a
// second, in the same 240 x 480 window. A program written the ordinary way
// with a common library, so that the game's start-up time, CPU use and memory
// have something that draws the same thing to be compared with.
//
//   sdl_title_anchor DATA_FOLDER
//
// Each update advances the blink counter (0..6); each frame clears, draws the
// background, the coloured grid lines, the waiting block, the score line, the
// title, the ten table rows in a random colour and, in 3 of every 7 updates,
// the prompt, all moved by the board offset as the game's are. Text is one
// textured quad per character from the font strip (92 cells from code 32).
// Sound is opened and left idle, as the game's title screen leaves it.
#include <SDL2/SDL.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int Width = 240;
constexpr int Height = 480;
constexpr int UpdatesPerSecond = 12;
constexpr int LastTick = 6;
constexpr int OffsetX = 20, OffsetY = 8;  // the board offset
constexpr int CellSize = 32;
constexpr int FontFirst = 32, FontCells = 92;

struct Picture {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
};

// Loads a PNG as a premultiplied RGBA texture, as the game's images are.
Picture Load(SDL_Renderer* renderer, const std::string& path) {
  Picture p;
  int components = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &p.width, &p.height, &components, 4);
  if (!pixels) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return p;
  }
  for (int i = 0; i < p.width * p.height; ++i) {
    unsigned char* px = pixels + 4 * i;
    for (int c = 0; c < 3; ++c) px[c] = static_cast<unsigned char>(px[c] * px[3] / 255);
  }
  p.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                p.width, p.height);
  SDL_UpdateTexture(p.texture, nullptr, pixels, p.width * 4);
  SDL_SetTextureBlendMode(p.texture, SDL_ComposeCustomBlendMode(
                                         SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                         SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                         SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
  stbi_image_free(pixels);
  return p;
}

void DrawText(SDL_Renderer* renderer, const Picture& font, const std::string& text, int x, int y) {
  const int cell = font.width / FontCells;
  for (char ch : text) {
    int code = static_cast<unsigned char>(ch) - FontFirst;
    if (code >= 0 && code < FontCells) {
      SDL_Rect from = {code * cell, 0, cell, font.height};
      SDL_Rect to = {OffsetX + x, OffsetY + y, cell, font.height};
      SDL_RenderCopy(renderer, font.texture, &from, &to);
    }
    x += cell;
  }
}

// The table of a fresh data folder: no names saved, every score 0.
std::string TableRow(int entry) {
  std::string number = std::to_string(entry);
  if (entry < 10) number = "0" + number;
  return number + ":" + " " + "0";
}

struct Random {  // the game's kind of generator: a 32-bit LCG
  uint32_t seed = 1234;
  float Unit() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  }
};

void DrawFrame(SDL_Renderer* renderer, const Picture& back, const Picture& blocks,
               const Picture& font, int tick, Random& random) {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_Rect backTo = {OffsetX, OffsetY, back.width, back.height};
  SDL_RenderCopy(renderer, back.texture, nullptr, &backTo);
  const int width = CellSize * 6, height = CellSize * 13;
  for (int o = 0; o <= 208; o += 16) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(255 - o), static_cast<Uint8>(o), 255, 255);
    SDL_RenderDrawLine(renderer, OffsetX, OffsetY + 2 * o, OffsetX + width, OffsetY + 2 * o);
  }
  for (int x = 0; x <= width; x += CellSize)
    SDL_RenderDrawLine(renderer, OffsetX + x, OffsetY, OffsetX + x, OffsetY + height);
  const bool blinkOn = tick > 3;
  SDL_Rect blockFrom = {(blinkOn ? 6 : 0) % 6 * CellSize, (blinkOn ? 1 : 0) * CellSize, CellSize,
                        CellSize};
  SDL_Rect blockTo = {OffsetX + 2 * CellSize, OffsetY, CellSize, CellSize};
  SDL_RenderCopy(renderer, blocks.texture, &blockFrom, &blockTo);
  SDL_SetTextureColorMod(font.texture, 255, 255, 255);
  DrawText(renderer, font, "score ", 4, 424);
  DrawText(renderer, font, "0", 4, 444);
  DrawText(renderer, font, "Tumble", 14, 16);
  DrawText(renderer, font, "  wick", 12, 32);
  const float blue = random.Unit() * 255, green = random.Unit() * 255, red = random.Unit() * 255;
  SDL_SetTextureColorMod(font.texture, static_cast<Uint8>(red), static_cast<Uint8>(green),
                         static_cast<Uint8>(blue));
  for (int entry = 1; entry <= 10; ++entry) DrawText(renderer, font, TableRow(entry), 0, 100 + 20 * (entry - 1));
  SDL_SetTextureColorMod(font.texture, 255, 255, 255);
  if (blinkOn) {
    DrawText(renderer, font, "PRESS SPACE", -2, 320);
    DrawText(renderer, font, " TO START", -2, 336);
  }
  SDL_RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data = argc > 1 ? argv[1] : "data";
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");  // the game draws with OpenGL too
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Anchor v1.0", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        Width, Height, SDL_WINDOW_OPENGL);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_AudioSpec want = {}, have = {};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioDeviceID audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  const Picture back = Load(renderer, data + "/back.png");
  const Picture blocks = Load(renderer, data + "/tmk_pixbloxis2.png");
  const Picture font = Load(renderer, data + "/tilemarkfont.png");
  if (!back.texture || !blocks.texture || !font.texture) return 1;

  Random random;
  int tick = 0;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 period = frequency / UpdatesPerSecond;
  Uint64 nextUpdate = SDL_GetPerformanceCounter();
  for (;;) {
    DrawFrame(renderer, back, blocks, font, tick, random);
    const Uint64 now = SDL_GetPerformanceCounter();
    if (nextUpdate > now) SDL_Delay(static_cast<Uint32>((nextUpdate - now) * 1000 / frequency));
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) goto done;
    // Up to 4 updates catch up on a late frame; beyond that the clock restarts.
    for (int n = 0; n < 4 && SDL_GetPerformanceCounter() >= nextUpdate; ++n) {
      tick = tick >= LastTick ? 0 : tick + 1;
      nextUpdate += period;
    }
    if (SDL_GetPerformanceCounter() >= nextUpdate) nextUpdate = SDL_GetPerformanceCounter() + period;
  }
done:
  if (audio) SDL_CloseAudioDevice(audio);
  SDL_Quit();
  return 0;
}
