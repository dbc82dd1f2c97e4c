// Putting a rendered frame on screen. Kept apart from the rest of the window
// host because it reaches below GLFW to GLX, whose X11 headers define names
// (None, Bool, Status, ...) that nothing else should see.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>

#include "host/glfw_game.h"

namespace {

using CopySubBufferFunction = void (*)(Display*, GLXDrawable, int, int, int, int);

// GLX's partial swap, when the context offers it; null otherwise.
// Asked once: every context of this program comes from the same GLX.
CopySubBufferFunction CopySubBuffer() {
  static bool asked = false;
  static CopySubBufferFunction function = nullptr;
  if (!asked) {
    asked = true;
    if (glfwExtensionSupported("GLX_MESA_copy_sub_buffer"))
      function = reinterpret_cast<CopySubBufferFunction>(glfwGetProcAddress("glXCopySubBufferMESA"));
  }
  return function;
}

// Every this many frames in full screen the whole screen is swapped, so that
// the black around the picture comes back after anything drew over it.
constexpr int32_t WholeSwapPeriod = 24;

}  // namespace

// In full screen only the picture changes from frame to frame: once the
// black around it is on screen (two whole swaps, one per buffer), only the
// picture's rectangle is copied to the screen, which saves pushing the whole
// screen's pixels every frame (and, in the renderer, clearing them).
// Everywhere else, and where GLX cannot copy a part, the buffers are swapped
// as usual.
bool QzGlfwGame::CopiesPictureOnly() {
  return fullScreen && wholeSwapsLeft <= 0 && windowHandle && CopySubBuffer() &&
         glfwGetX11Display() && glfwGetGLXWindow(windowHandle);
}

void QzGlfwGame::PresentFrame() {
  HostPicture p;
  if (!fullScreen || !HostPicturePlacement(&p) || !p.pictureOnly) {
    glfwSwapBuffers(windowHandle);
    if (wholeSwapsLeft > 0) --wholeSwapsLeft;
    if (fullScreen && wholeSwapsLeft <= 0) framesSinceWholeSwap = 0;
    return;
  }
  int32_t width = p.width * p.scale, height = p.height * p.scale;
  CopySubBuffer()(glfwGetX11Display(), glfwGetGLXWindow(windowHandle), p.left,
                  p.frameHeight - p.top - height, width, height);
  if (++framesSinceWholeSwap >= WholeSwapPeriod) wholeSwapsLeft = 1;
}
