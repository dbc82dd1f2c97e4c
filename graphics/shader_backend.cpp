// The browser's batch backend: WebGL 1 / OpenGL ES 2, drawn directly.
//
// One vertex buffer holds a batch's vertices in the device's own 20-byte
// layout (position, texture coordinate, colour bytes), uploaded once per
// batch; one index buffer holds the quad index table, uploaded once per
// context. Two programs share one vertex shader: plain (the vertex colour)
// and textured (the texel times the vertex colour, as fixed function's
// modulate). The projection is a uniform of both, set once per view; the
// device's blending, scissor, clears and textures are plain GL calls common
// to both backends. Everything here is made once per GL context and made
// again when the host makes a new one (glContextSerial).
//
// A frame's calls are held (graphics/held_frames.h) and made only when they
// differ from the last drawn frame's: a still picture makes no GL call, and
// the canvas goes on showing it.
#include <algorithm>
#include <cstddef>
#include <string>

#include "graphics/gl_calls.h"
#include "graphics/graphics.h"
#include "graphics/held_frames.h"
#include "host/game_host.h"
#include "runtime/errors.h"

namespace {

// Attribute locations, bound before linking so both programs share them.
constexpr GLuint PositionAttribute = 0;
constexpr GLuint TexelAttribute = 1;
constexpr GLuint ColourAttribute = 2;

// y down, one unit a view coordinate: clip = position * view.xy + view.zw,
// as glOrtho(0, width, height, 0, -1, 1) maps it.
const char* const VertexSource = R"(
attribute vec2 position;
attribute vec2 texel;
attribute vec4 colour;
uniform vec4 view;
varying vec2 uv;
varying vec4 tint;
void main() {
  uv = texel;
  tint = colour;
  gl_Position = vec4(position * view.xy + view.zw, 0.0, 1.0);
}
)";

// Texture coordinates address single texels of textures up to 2048 wide:
// they need more than a half float's 11 bits where the device has more.
// (Desktop GLSL before 1.30 has no precision statement, and needs none.)
const char* const FragmentPrecision = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
varying vec2 uv;
varying vec4 tint;
)";
const char* const PlainSource = "void main() { gl_FragColor = tint; }\n";
const char* const TexturedSource =
    "uniform sampler2D picture;\n"
    "void main() { gl_FragColor = texture2D(picture, uv) * tint; }\n";

// A shader that does not build is the platform's fault, never the player's:
// a fatal error with the driver's words, which the page shows.
[[noreturn]] void ShaderFailure(const char* what, const std::string& log) {
  RaiseError(String::FromUtf8(std::string("WebGL could not build the renderer's ") + what + ": " +
                              log));
}

GLuint CompileShader(GLenum type, const char* first, const char* second) {
  GLuint shader = glCalls.CreateShader(type);
  const GLchar* parts[] = {first, second};
  glCalls.ShaderSource(shader, second ? 2 : 1, parts, nullptr);
  glCalls.CompileShader(shader);
  GLint compiled = GL_FALSE;
  glCalls.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    char log[512] = "";
    glCalls.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    ShaderFailure(type == GL_VERTEX_SHADER ? "vertex shader" : "fragment shader", log);
  }
  return shader;
}

struct Program {
  GLuint name = 0;
  GLint view = -1;  // the uniform's location
  // The view its uniform holds (0 x 0: none yet in this context).
  int32_t width = 0, height = 0;
};

Program LinkProgram(GLuint vertex, GLuint fragment) {
  Program program;
  program.name = glCalls.CreateProgram();
  glCalls.AttachShader(program.name, vertex);
  glCalls.AttachShader(program.name, fragment);
  glCalls.BindAttribLocation(program.name, PositionAttribute, "position");
  glCalls.BindAttribLocation(program.name, TexelAttribute, "texel");
  glCalls.BindAttribLocation(program.name, ColourAttribute, "colour");
  glCalls.LinkProgram(program.name);
  GLint linked = GL_FALSE;
  glCalls.GetProgramiv(program.name, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[512] = "";
    glCalls.GetProgramInfoLog(program.name, sizeof log, nullptr, log);
    ShaderFailure("program", log);
  }
  program.view = glCalls.GetUniformLocation(program.name, "view");
  return program;
}

GLenum Mode(BatchShape shape) {
  switch (shape) {
    case BatchShape::Points: return GL_POINTS;
    case BatchShape::Lines: return GL_LINES;
    case BatchShape::Triangles: return GL_TRIANGLES;
    case BatchShape::Quads: return GL_TRIANGLES;
    case BatchShape::Fan: return GL_TRIANGLE_FAN;
  }
  return GL_POINTS;
}

class ShaderBackend final : public BatchBackend {
 public:
  void BeginFrame() override {
    // The frame sets its program and projection itself, whatever the last
    // one left, so that a frame's calls alone say what it draws.
    current = 0;
    plain.width = plain.height = textured.width = textured.height = 0;
    BeginHeldFrame(currentHost ? currentHost->KeptFrameSerial() : 0);
  }

  void EndFrame() override { EndHeldFrame(); }

  void SetView(const gxtkBatch& batch, int32_t width, int32_t height) override {
    if (madeSerial != glContextSerial) Make(batch);
    viewWidth = width;
    viewHeight = height;
    Use(plain);
  }

  void DrawBatch(const gxtkBatch& batch) override {
    if (batch.batchCount == 0) return;
    gxtkSurface* surface = batch.batchSurface;
    if (surface) surface->BindTexture();
    Use(surface ? textured : plain);
    Upload(batch, batch.batchCount, surface != nullptr);
    batch.ForEachDraw([](const BatchDraw& draw) {
      if (draw.shape == BatchShape::Quads) {
        // Six indices a quad, two bytes each, from the quad that starts the draw.
        const GLintptr firstIndex = draw.first / 4 * 6;
        glCalls.DrawElements(GL_TRIANGLES, draw.count / 4 * 6, GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(firstIndex * 2));
      } else {
        glCalls.DrawArrays(Mode(draw.shape), draw.first, draw.count);
      }
    });
  }

  void DrawPicture(const gxtkBatch& batch) override {
    Use(textured);
    Upload(batch, 4, true);
    glCalls.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
  }

 private:
  // The programs, the two buffers and the vertex layout, in a new context.
  void Make(const gxtkBatch& batch) {
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, VertexSource, nullptr);
    plain = LinkProgram(vertex, CompileShader(GL_FRAGMENT_SHADER, FragmentPrecision, PlainSource));
    textured =
        LinkProgram(vertex, CompileShader(GL_FRAGMENT_SHADER, FragmentPrecision, TexturedSource));
    GLuint buffers[2] = {0, 0};
    glCalls.GenBuffers(2, buffers);
    glCalls.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glCalls.BufferData(GL_ARRAY_BUFFER, sizeof batch.vertexBuffer, nullptr, GL_DYNAMIC_DRAW);
    glCalls.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glCalls.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof batch.quadIndexTable, batch.quadIndexTable,
                       GL_STATIC_DRAW);
    const GLsizei stride = sizeof(gxtkVertex);
    glCalls.EnableVertexAttribArray(PositionAttribute);
    glCalls.EnableVertexAttribArray(TexelAttribute);
    glCalls.EnableVertexAttribArray(ColourAttribute);
    glCalls.VertexAttribPointer(PositionAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(gxtkVertex, x)));
    glCalls.VertexAttribPointer(TexelAttribute, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(gxtkVertex, u)));
    glCalls.VertexAttribPointer(ColourAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                reinterpret_cast<const void*>(offsetof(gxtkVertex, colour)));
    current = 0;
    madeSerial = glContextSerial;
  }

  // Makes the program current, with the view's projection.
  void Use(Program& program) {
    if (current != program.name) {
      glCalls.UseProgram(program.name);
      current = program.name;
    }
    if (program.width == viewWidth && program.height == viewHeight) return;
    program.width = viewWidth;
    program.height = viewHeight;
    glCalls.Uniform4f(program.view, 2.0f / static_cast<float>(viewWidth),
                      -2.0f / static_cast<float>(viewHeight), -1.0f, 1.0f);
  }

  // An untextured batch's texture coordinates are whatever the buffer held
  // (no plain draw reads them); they go as zeros, so that frames that draw
  // the same send the same bytes and a repeated frame is seen as one.
  void Upload(const gxtkBatch& batch, int32_t count, bool isTextured) {
    const gxtkVertex* vertices = batch.vertexBuffer;
    if (!isTextured) {
      std::copy(vertices, vertices + count, plainVertices);
      for (int32_t i = 0; i < count; ++i) plainVertices[i].u = plainVertices[i].v = 0;
      vertices = plainVertices;
    }
    glCalls.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count) * sizeof(gxtkVertex),
                          vertices);
  }

  int32_t madeSerial = 0;  // the context the programs and buffers belong to
  Program plain, textured;
  GLuint current = 0;      // the program in use
  int32_t viewWidth = 1, viewHeight = 1;
  gxtkVertex plainVertices[gxtkBatch::MaxVertices];  // an untextured batch as sent
};

ShaderBackend backend;

}  // namespace

BatchBackend* DefaultBatchBackend() { return &backend; }
