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

}  // namespace

bool QzGlfwGame::CanCopyPictureOnly() {
  return windowHandle && CopySubBuffer() && glfwGetX11Display() && glfwGetGLXWindow(windowHandle);
}

// In full screen the schedule (present_schedule.h) decides, through the
// frame's placement, which frames copy only the picture's rectangle to the
// screen; everywhere else the buffers are swapped as usual.
void QzGlfwGame::PresentFrame() {
  if (!fullScreen) {
    glfwSwapBuffers(windowHandle);
    return;
  }
  const HostPicture& p = framePicture;
  if (!framePlaced || !p.pictureOnly) {
    glfwSwapBuffers(windowHandle);
    schedule.ShownWhole();
    return;
  }
  int32_t width = p.width * p.scale, height = p.height * p.scale;
  CopySubBuffer()(glfwGetX11Display(), glfwGetGLXWindow(windowHandle), p.left,
                  p.frameHeight - p.top - height, width, height);
  schedule.ShownPictureOnly();
}
