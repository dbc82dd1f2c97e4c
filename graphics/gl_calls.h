// The GL entry points the renderer and the surfaces use, as one table.
//
// Every GL call of graphics/ goes through `glCalls`, which points at the real
// GL functions by default. Tests replace entries with recorders that count
// draw calls, binds, scissor and blend changes (and forward to the real GL),
// or with a glTexImage2D/glGetError pair that rejects a texture size.
// Only graphics/ and its tests include this header; nothing else sees GL.
//
// Two sets of entries beside the common ones, one per batch backend: the
// desktop draws with OpenGL 1.1's fixed function and client arrays
// (TW_GL_FIXED_FUNCTION), the browser with WebGL 1 / OpenGL ES 2's shaders and
// buffers (TW_GL_SHADERS). A build has the set of its backend only, so the
// page links no fixed-function GL at all.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#define TW_GL_SHADERS 1
#define TW_GL_FIXED_FUNCTION 0
#else
#include <GL/gl.h>
#define TW_GL_SHADERS 0
#define TW_GL_FIXED_FUNCTION 1
#endif

struct GlCallTable {
  void (*Enable)(GLenum cap);
  void (*Disable)(GLenum cap);
  void (*BlendFunc)(GLenum source, GLenum destination);
  void (*Scissor)(GLint x, GLint y, GLsizei width, GLsizei height);
  void (*Viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
  void (*DrawArrays)(GLenum mode, GLint first, GLsizei count);
  void (*DrawElements)(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
  void (*ClearColor)(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
  void (*Clear)(GLbitfield mask);
  void (*ReadPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                     GLvoid* pixels);
  void (*GenTextures)(GLsizei n, GLuint* textures);
  void (*DeleteTextures)(GLsizei n, const GLuint* textures);
  void (*BindTexture)(GLenum target, GLuint texture);
  void (*TexParameteri)(GLenum target, GLenum name, GLint value);
  void (*TexImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type,
                     const GLvoid* pixels);
  void (*TexSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                        GLsizei height, GLenum format, GLenum type, const GLvoid* pixels);
  void (*PixelStorei)(GLenum name, GLint value);
  GLenum (*GetError)();
  void (*CopyTexSubImage2D)(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x,
                            GLint y, GLsizei width, GLsizei height);
#if TW_GL_FIXED_FUNCTION
  void (*MatrixMode)(GLenum mode);
  void (*LoadIdentity)();
  void (*Ortho)(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                GLdouble zFar);
  void (*EnableClientState)(GLenum array);
  void (*VertexPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
  void (*TexCoordPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
  void (*ColorPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
#endif
#if TW_GL_SHADERS
  GLuint (*CreateShader)(GLenum type);
  void (*ShaderSource)(GLuint shader, GLsizei count, const GLchar* const* text, const GLint* lengths);
  void (*CompileShader)(GLuint shader);
  void (*GetShaderiv)(GLuint shader, GLenum name, GLint* value);
  void (*GetShaderInfoLog)(GLuint shader, GLsizei size, GLsizei* length, GLchar* log);
  GLuint (*CreateProgram)();
  void (*AttachShader)(GLuint program, GLuint shader);
  void (*BindAttribLocation)(GLuint program, GLuint index, const GLchar* name);
  void (*LinkProgram)(GLuint program);
  void (*GetProgramiv)(GLuint program, GLenum name, GLint* value);
  void (*GetProgramInfoLog)(GLuint program, GLsizei size, GLsizei* length, GLchar* log);
  void (*UseProgram)(GLuint program);
  GLint (*GetUniformLocation)(GLuint program, const GLchar* name);
  void (*Uniform4f)(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
  void (*GenBuffers)(GLsizei n, GLuint* buffers);
  void (*BindBuffer)(GLenum target, GLuint buffer);
  void (*BufferData)(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
  void (*BufferSubData)(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
  void (*EnableVertexAttribArray)(GLuint index);
  void (*VertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized,
                              GLsizei stride, const void* pointer);
#endif
};

// The table in use. Tests may overwrite entries; RestoreGlCalls puts the real
// GL back.
extern GlCallTable glCalls;
// The real GL functions.
extern const GlCallTable realGlCalls;
void RestoreGlCalls();
