// A stale window-manager check on the X server, cleared before GLFW starts.
//
// A window manager names a window of its own in the root window's
// _NET_SUPPORTING_WM_CHECK, and that window carries the same property naming
// itself. A manager that exits without tidying up leaves the root property
// naming a window that no longer exists. GLFW 3.3 (up to 3.4) reads the
// property in glfwInit and, when the named window does not answer, returns
// early with its X error handler still installed; the first window it
// creates then fails an assertion and the process aborts. A root property
// whose window does not carry it back names no window manager at all, so
// removing it only says what is true and lets GLFW start as it does with no
// manager. Kept in a file of its own: the X11 headers define names (None,
// Bool, Status, ...) that nothing else should see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "host/glfw_game.h"

namespace {

int lastXError = 0;

int RecordXError(Display*, XErrorEvent* event) {
  lastXError = event->error_code;
  return 0;
}

// The window a WINDOW-typed property of `window` names, or 0 when the
// property is missing, of another type or the window does not exist.
Window NamedWindow(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data) {
    named = *reinterpret_cast<Window*>(data);
  }
  if (data) XFree(data);
  return named;
}

// Whether `window` carries the check property, asked with X errors trapped
// (a window that no longer exists answers BadWindow).
bool CarriesCheck(Display* display, Window window, Atom check) {
  XSync(display, False);
  lastXError = 0;
  XErrorHandler previous = XSetErrorHandler(RecordXError);
  Window named = NamedWindow(display, window, check);
  XSync(display, False);
  XSetErrorHandler(previous);
  return lastXError == 0 && named != 0;
}

}  // namespace

void ClearStaleWindowManagerCheck() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;  // glfwInit says why
  // Only if it exists: with no atom, no manager ever set the property.
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  Window root = DefaultRootWindow(display);
  Window named = check != 0 ? NamedWindow(display, root, check) : 0;
  if (named != 0 && !CarriesCheck(display, named, check)) {
    XDeleteProperty(display, root, check);
    XSync(display, False);
    std::fprintf(stderr,
                 "Tumblewick: the window manager that was running has exited; starting without one\n");
  }
  XCloseDisplay(display);
}
