// The default GL call table: the real GL functions.
#include "graphics/gl_calls.h"

namespace {
// constexpr so that both tables are filled before any dynamic initialiser runs.
constexpr GlCallTable RealGlTable = {
    glEnable,        glDisable,         glBlendFunc,    glScissor,      glViewport,
    glDrawArrays,    glDrawElements,    glClearColor,   glClear,        glReadPixels,
    glGenTextures,   glDeleteTextures,  glBindTexture,  glTexParameteri, glTexImage2D,
    glTexSubImage2D, glPixelStorei,     glGetError,     glCopyTexSubImage2D,
#if TW_GL_FIXED_FUNCTION
    glMatrixMode,    glLoadIdentity,    glOrtho,        glEnableClientState,
    glVertexPointer, glTexCoordPointer, glColorPointer,
#endif
#if TW_GL_SHADERS
    glCreateShader,  glShaderSource,    glCompileShader, glGetShaderiv, glGetShaderInfoLog,
    glCreateProgram, glAttachShader,    glBindAttribLocation, glLinkProgram, glGetProgramiv,
    glGetProgramInfoLog, glUseProgram,  glGetUniformLocation, glUniform4f, glGenBuffers,
    glBindBuffer,    glBufferData,      glBufferSubData, glEnableVertexAttribArray,
    glVertexAttribPointer,
#endif
};
}  // namespace

// Const, yet visible to other files because the header declares it extern first; RestoreGlCalls
// copies from it, so it must stay untouched by replacements.
const GlCallTable realGlCalls = RealGlTable;
// Copied from the constexpr table, not from realGlCalls, which is no constant expression and would
// allow dynamic initialisation.
GlCallTable glCalls = RealGlTable;

// Assigns the whole struct, so every replaced entry goes back at once, BeginHeldFrame's wrappers
// included. The wrapping flag in held_frames.cpp is not reset here; StopHoldingFrames ends
// wrapping and flag together.
void RestoreGlCalls() { glCalls = realGlCalls; }
