// The X server taking the window away: another program destroying it, or
// the connection to the server ending (the session ends, the server dies).
//
// Xlib's own answers are to print an X error report and end the process at
// once (status 1), before the game can keep anything. Instead, an error
// about the game's window marks it gone, and the frame loop then closes the
// game as a close request would (a typed name is saved); a lost connection
// does the same from inside Xlib's I/O error handler, which must not return.
// GLFW 3.3 puts Xlib's default error handler back after each of its own
// guarded requests, so the host installs these again at every frame pass.
// Kept in a file of its own: the X11 headers define names (None, Bool,
// Status, ...) that nothing else should see.
#include <X11/Xlib.h>
#include <unistd.h>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <cstdio>

#include "host/glfw_game.h"

namespace {

Display* display = nullptr;
Window watchedWindow = 0;
bool errorSeen = false;
bool windowGone = false;
bool connectionGone = false;
void (*connectionLost)() = nullptr;
int lastReported = -1;

// Runs inside Xlib, which must not be asked anything here: the error is
// noted, and the frame loop looks at the window afterwards. An error about
// something else is said once in one line, and play goes on.
int OnXError(Display*, XErrorEvent* event) {
  errorSeen = true;
  if (event->resourceid == watchedWindow &&
      (event->error_code == BadWindow || event->error_code == BadDrawable))
    windowGone = true;
  int kind = event->error_code * 256 + event->request_code;
  if (!windowGone && kind != lastReported) {
    lastReported = kind;
    std::fprintf(stderr, "X error %d (request %d.%d) on resource 0x%lx\n", event->error_code,
                 event->request_code, event->minor_code, event->resourceid);
  }
  return 0;
}

[[noreturn]] int OnXIOError(Display*) {
  // Ending the process may reach Xlib again (GLFW's and Mesa's clean-up):
  // the second time round, the process just ends.
  if (connectionGone) _exit(0);
  connectionGone = true;
  if (connectionLost) connectionLost();
  _exit(0);
}

}  // namespace

void WatchXWindow(GLFWwindow* window, void (*onConnectionLost)()) {
  display = glfwGetX11Display();
  if (display == nullptr) return;
  watchedWindow = window ? glfwGetX11Window(window) : 0;
  connectionLost = onConnectionLost;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

bool XWindowGone(bool collectErrors) {
  // The errors of requests already sent arrive with the next reply.
  if (collectErrors && !windowGone && display) XSync(display, False);
  if (windowGone || !errorSeen || !display || !watchedWindow) return windowGone;
  // An error about a drawable of the window's own (the GL context's) does
  // not name the window: ask for the window itself, which fails once it is gone.
  errorSeen = false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, watchedWindow, &attributes) == 0) windowGone = true;
  return windowGone;
}

bool XConnectionGone() { return connectionGone; }
