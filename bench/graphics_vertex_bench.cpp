// The renderer's CPU side without a GL driver: vertex generation per quad
// under four matrices against a plain memory copy of the same vertices, and
// draw calls per 10000 sprites for one texture, four interleaved and four
// sorted. GL calls go to no-op stand-ins (the draw calls are only counted).
//
//   graphics_vertex_bench [Google Benchmark flags]
//   graphics_vertex_bench --instructions VARIANT QUADS   (under callgrind,
//       --collect-atstart=no: collects exactly QUADS quads of VARIANT, one of
//       identity, translated, rotated, scaled (surface regions), blit (whole
//       surfaces), rectangle (untextured), copy, copy-per-quad)
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gl_calls.h"
#include "graphics/graphics.h"
#include "host/glfw_game.h"
#include "runtime/gc.h"

namespace {

constexpr int QuadsPerBatch = gxtkGraphics::MaxQuads;
int drawCalls = 0;

void NoCap(GLenum) {}
void NoBind(GLenum, GLuint) {}
void CountElements(GLenum, GLsizei, GLenum, const GLvoid*) { ++drawCalls; }
void CountArrays(GLenum, GLint, GLsizei) { ++drawCalls; }

struct Setup {
  gxtkGraphics* device;
  gxtkSurface* surfaces[4];
};

// One device and four 64 x 64 surfaces whose textures count as made, so
// nothing reaches a driver.
Setup& Shared() {
  static Setup setup = [] {
    GcInit();
    glCalls.Enable = NoCap;
    glCalls.Disable = NoCap;
    glCalls.BindTexture = NoBind;
    glCalls.DrawElements = CountElements;
    glCalls.DrawArrays = CountArrays;
    Setup s;
    s.device = GcNew<gxtkGraphics>();
    for (gxtkSurface*& surface : s.surfaces) {
      surface = GcNew<gxtkSurface>();
      surface->width = surface->height = 64;
      surface->texelWidth = surface->texelHeight = 1.0f / 64;
      surface->contextSerial = glContextSerial;
    }
    return s;
  }();
  return setup;
}

enum Variant { Identity, Translated, Rotated, Scaled };
const char* const VariantNames[] = {"identity", "translated", "rotated", "scaled"};

void SetMatrix(gxtkGraphics* device, int variant) {
  float angle = 0.3f;
  switch (variant) {
    case Identity: device->ChangeMatrix(1, 0, 0, 1, 0, 0); break;
    case Translated: device->ChangeMatrix(1, 0, 0, 1, 12.5f, 30); break;
    case Rotated:
      device->ChangeMatrix(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle),
                           120, 240);
      break;
    case Scaled: device->ChangeMatrix(2, 0, 0, 2, 0, 0); break;
  }
}

// One full batch of 16 x 16 sprite quads from one surface (what an image
// strip's frames cost the renderer).
inline void DrawQuads(gxtkGraphics* device, gxtkSurface* surface, int count) {
  for (int i = 0; i < count; ++i)
    device->BlitSurfaceRegion(surface, static_cast<float>(i & 127), static_cast<float>(i >> 1), 16 * (i & 3), 0, 16, 16);
}

// The other quad primitives, untransformed: whole 16 x 16 surfaces and
// untextured rectangles.
inline void DrawBlits(gxtkGraphics* device, gxtkSurface* surface, int count) {
  for (int i = 0; i < count; ++i)
    device->BlitSurface(surface, static_cast<float>(i & 127), static_cast<float>(i >> 1));
}
inline void DrawRectangles(gxtkGraphics* device, int count) {
  for (int i = 0; i < count; ++i)
    device->FillRectangle(static_cast<float>(i & 127), static_cast<float>(i >> 1), 16, 16);
}

// The same vertices a full batch holds, ready to copy.
std::vector<gxtkVertex> BatchImage(int variant) {
  Setup& s = Shared();
  SetMatrix(s.device, variant);
  s.device->batchCount = 0;
  DrawQuads(s.device, s.surfaces[0], QuadsPerBatch);
  return std::vector<gxtkVertex>(s.device->vertexBuffer,
                                 s.device->vertexBuffer + gxtkGraphics::MaxVertices);
}

void BM_QuadVertices(benchmark::State& state) {
  Setup& s = Shared();
  SetMatrix(s.device, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DrawQuads(s.device, s.surfaces[0], QuadsPerBatch);
    benchmark::ClobberMemory();
  }
  state.SetLabel(VariantNames[state.range(0)]);
  state.SetItemsProcessed(state.iterations() * QuadsPerBatch);
}
BENCHMARK(BM_QuadVertices)->DenseRange(Identity, Scaled);

// Whole surfaces (0) and untextured rectangles (1), identity matrix.
void BM_OtherQuads(benchmark::State& state) {
  Setup& s = Shared();
  SetMatrix(s.device, Identity);
  bool blits = state.range(0) == 0;
  for (auto _ : state) {
    if (blits) {
      DrawBlits(s.device, s.surfaces[0], QuadsPerBatch);
    } else {
      DrawRectangles(s.device, QuadsPerBatch);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(blits ? "blit" : "rectangle");
  state.SetItemsProcessed(state.iterations() * QuadsPerBatch);
}
BENCHMARK(BM_OtherQuads)->DenseRange(0, 1);

// Copying the finished vertices of a batch in one block.
void BM_CopyVertices(benchmark::State& state) {
  Setup& s = Shared();
  std::vector<gxtkVertex> source = BatchImage(Identity);
  for (auto _ : state) {
    std::memcpy(s.device->vertexBuffer, source.data(), sizeof(gxtkVertex) * source.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * QuadsPerBatch);
}
BENCHMARK(BM_CopyVertices);

// Copying them one quad (80 bytes) at a time, as a generator writes them.
void BM_CopyVerticesPerQuad(benchmark::State& state) {
  Setup& s = Shared();
  std::vector<gxtkVertex> source = BatchImage(Identity);
  for (auto _ : state) {
    for (int q = 0; q < QuadsPerBatch; ++q) {
      std::memcpy(s.device->vertexBuffer + 4 * q, source.data() + 4 * q, sizeof(gxtkVertex) * 4);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * QuadsPerBatch);
}
BENCHMARK(BM_CopyVerticesPerQuad);

// Draw calls for 10000 sprites: one texture, four textures in turn, and the
// same four sorted by texture.
void BM_DrawCallsPer10000(benchmark::State& state) {
  Setup& s = Shared();
  SetMatrix(s.device, Identity);
  int mode = static_cast<int>(state.range(0));
  const int sprites = 10000;
  int perFrame = 0;
  for (auto _ : state) {
    drawCalls = 0;
    s.device->batchCount = 0;
    for (int i = 0; i < sprites; ++i) {
      int texture = mode == 0 ? 0 : mode == 1 ? i % 4 : i * 4 / sprites;
      s.device->BlitSurface(s.surfaces[texture], static_cast<float>(i % 200),
                            static_cast<float>(i % 400));
    }
    s.device->FinishFrame();
    perFrame = drawCalls;
  }
  const char* labels[] = {"one texture", "four interleaved", "four sorted"};
  state.SetLabel(labels[mode]);
  state.counters["draw_calls"] = perFrame;
}
BENCHMARK(BM_DrawCallsPer10000)->DenseRange(0, 2);

// Exactly `quads` quads of one variant inside callgrind's collection.
int CountInstructions(const std::string& variant, int quads) {
  Setup& s = Shared();
  int batches = quads / QuadsPerBatch;
  for (int v = Identity; v <= Scaled; ++v) {
    if (variant != VariantNames[v]) continue;
    SetMatrix(s.device, v);
    DrawQuads(s.device, s.surfaces[0], QuadsPerBatch);  // warm
    CALLGRIND_TOGGLE_COLLECT;
    for (int b = 0; b < batches; ++b) DrawQuads(s.device, s.surfaces[0], QuadsPerBatch);
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
  }
  if (variant == "blit" || variant == "rectangle") {
    bool blits = variant == "blit";
    SetMatrix(s.device, Identity);
    auto batch = [&] {
      if (blits) {
        DrawBlits(s.device, s.surfaces[0], QuadsPerBatch);
      } else {
        DrawRectangles(s.device, QuadsPerBatch);
      }
    };
    batch();  // warm
    CALLGRIND_TOGGLE_COLLECT;
    for (int b = 0; b < batches; ++b) batch();
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
  }
  if (variant == "copy" || variant == "copy-per-quad") {
    std::vector<gxtkVertex> source = BatchImage(Identity);
    bool block = variant == "copy";
    CALLGRIND_TOGGLE_COLLECT;
    for (int b = 0; b < batches; ++b) {
      if (block) {
        std::memcpy(s.device->vertexBuffer, source.data(), sizeof(gxtkVertex) * source.size());
      } else {
        for (int q = 0; q < QuadsPerBatch; ++q)
          std::memcpy(s.device->vertexBuffer + 4 * q, source.data() + 4 * q,
                      sizeof(gxtkVertex) * 4);
      }
      benchmark::ClobberMemory();
    }
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
  }
  std::fprintf(stderr, "unknown variant %s\n", variant.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--instructions") == 0)
    return CountInstructions(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
