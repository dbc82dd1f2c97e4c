// The GL entry points the renderer and the surfaces use, as one table.
//
// Every GL call of graphics/ goes through `glCalls`, which points at the real
// OpenGL 1.1 functions by default. Tests replace entries with recorders that
// count draw calls, binds, scissor and blend changes (and forward to the real
// GL), or with a glTexImage2D/glGetError pair that rejects a texture size.
// Only graphics/ and its tests include this header; nothing else sees GL.
#pragma once

#include <GL/gl.h>

struct GlCallTable {
  void (*Enable)(GLenum cap);
  void (*Disable)(GLenum cap);
  void (*BlendFunc)(GLenum source, GLenum destination);
  void (*Scissor)(GLint x, GLint y, GLsizei width, GLsizei height);
  void (*Viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
  void (*MatrixMode)(GLenum mode);
  void (*LoadIdentity)();
  void (*Ortho)(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
                GLdouble zFar);
  void (*EnableClientState)(GLenum array);
  void (*VertexPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
  void (*TexCoordPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
  void (*ColorPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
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
};

// The table in use. Tests may overwrite entries; RestoreGlCalls puts the real
// GL back.
extern GlCallTable glCalls;
// The real GL functions.
extern const GlCallTable realGlCalls;
void RestoreGlCalls();
