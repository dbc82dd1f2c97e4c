// The default GL call table: the real OpenGL functions.
#include "graphics/gl_calls.h"

namespace {
// constexpr so that both tables are filled before any dynamic initialiser runs.
constexpr GlCallTable RealGlTable = {
    glEnable,        glDisable,         glBlendFunc,    glScissor,      glViewport,
    glMatrixMode,    glLoadIdentity,    glOrtho,        glEnableClientState,
    glVertexPointer, glTexCoordPointer, glColorPointer, glDrawArrays,   glDrawElements,
    glClearColor,    glClear,           glReadPixels,   glGenTextures,  glDeleteTextures,
    glBindTexture,   glTexParameteri,   glTexImage2D,   glTexSubImage2D, glPixelStorei,
    glGetError,      glCopyTexSubImage2D,
};
}  // namespace

const GlCallTable realGlCalls = RealGlTable;
GlCallTable glCalls = RealGlTable;

void RestoreGlCalls() { glCalls = realGlCalls; }
