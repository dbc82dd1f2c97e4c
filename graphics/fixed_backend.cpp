// The desktop's batch backend: OpenGL 1.1 fixed function. The batch's
// vertex buffer is the client arrays' memory, the projection is glOrtho's and
// texturing is GL_TEXTURE_2D switched on around a textured draw, so each of a
// batch's draw calls is one GL call on the vertices where they lie.
#include "graphics/gl_calls.h"
#include "graphics/graphics.h"

namespace {

class FixedFunctionBackend final : public BatchBackend {
 public:
  void SetView(const gxtkBatch& batch, int32_t width, int32_t height) override {
    glCalls.MatrixMode(GL_PROJECTION);
    glCalls.LoadIdentity();
    glCalls.Ortho(0, width, height, 0, -1, 1);
    glCalls.MatrixMode(GL_MODELVIEW);
    glCalls.LoadIdentity();
    const gxtkVertex* vertices = batch.vertexBuffer;
    glCalls.EnableClientState(GL_VERTEX_ARRAY);
    glCalls.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    glCalls.EnableClientState(GL_COLOR_ARRAY);
    glCalls.VertexPointer(2, GL_FLOAT, sizeof(gxtkVertex), &vertices[0].x);
    glCalls.TexCoordPointer(2, GL_FLOAT, sizeof(gxtkVertex), &vertices[0].u);
    glCalls.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(gxtkVertex), &vertices[0].colour);
    glCalls.Disable(GL_TEXTURE_2D);
  }

  void DrawBatch(const gxtkBatch& batch) override {
    gxtkSurface* surface = batch.batchSurface;
    if (surface) {
      glCalls.Enable(GL_TEXTURE_2D);
      surface->BindTexture();
    }
    batch.ForEachDraw([&batch](const BatchDraw& draw) {
      switch (draw.shape) {
        case BatchShape::Points:
          glCalls.DrawArrays(GL_POINTS, draw.first, draw.count);
          break;
        case BatchShape::Lines:
          glCalls.DrawArrays(GL_LINES, draw.first, draw.count);
          break;
        case BatchShape::Triangles:
          glCalls.DrawArrays(GL_TRIANGLES, draw.first, draw.count);
          break;
        case BatchShape::Quads:
          glCalls.DrawElements(GL_TRIANGLES, draw.count / 4 * 6, GL_UNSIGNED_SHORT,
                               batch.quadIndexTable + draw.first / 4 * 6);
          break;
        case BatchShape::Fan:
          glCalls.DrawArrays(GL_TRIANGLE_FAN, draw.first, draw.count);
          break;
      }
    });
    if (surface) glCalls.Disable(GL_TEXTURE_2D);
  }

  void DrawPicture(const gxtkBatch&) override {
    glCalls.Enable(GL_TEXTURE_2D);
    glCalls.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glCalls.Disable(GL_TEXTURE_2D);
  }
};

FixedFunctionBackend backend;

}  // namespace

BatchBackend* DefaultBatchBackend() { return &backend; }
