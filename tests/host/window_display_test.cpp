// The real window under Xvfb: title, size, centred position, keys and mouse
// sent with xdotool, a real close request, and the release of held keys when
// the window is replaced.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "host/glfw_game.h"
#include "tests/host/support/display.h"
#include "tests/host/support/host_fakes.h"
#include "tests/support/host/game_window.h"

// Xlib last: its macros (None, Bool) would clash with GoogleTest's names.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class WindowTest : public ::testing::Test {
 protected:
  QzGlfwGame* host = nullptr;
  RecordingDelegate* d = nullptr;

  void SetUp() override {
    StartGlfwOnce();
    host = new QzGlfwGame();  // the real GLFW platform
    host->identity = TumblewickIdentity;  // as the program's entry gives it
    d = GcNew<RecordingDelegate>();
    host->AttachDelegate(d);
    host->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
    host->DispatchStart();
    glfwPollEvents();
    d->calls.clear();
  }
  void TearDown() override {
    glfwDestroyWindow(host->windowHandle);
    glfwPollEvents();
    delete host;
  }

  unsigned long Xid() const { return glfwGetX11Window(host->windowHandle); }
  std::string XidText() const { return std::to_string(Xid()); }

  // Sends keys to the window; without a window manager focus is set directly.
  void Keys(const std::string& action) {
    ASSERT_EQ(Xdotool("windowfocus --sync " + XidText() + " " + action), 0);
  }
  void WaitForCalls(size_t n) {
    EXPECT_TRUE(PollUntil([&] { return d->calls.size() >= n; })) << d->calls.size();
    glfwPollEvents();
  }
};

TEST_F(WindowTest, TitledSizedAndCentredOnTheDesktop) {
  Display* x = glfwGetX11Display();
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(x, Xid(), &name));
  EXPECT_STREQ(name, TumblewickIdentity.title);
  XFree(name);

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(x, Xid(), &attributes));
  EXPECT_EQ(attributes.width, 240);
  EXPECT_EQ(attributes.height, 480);
  EXPECT_EQ(attributes.map_state, IsViewable);
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(x, Xid(), DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
  // The Xvfb screen is 1024 x 768.
  EXPECT_EQ(host->desktopMode.width, 1024);
  EXPECT_EQ(rootX, (1024 - 240) / 2);
  EXPECT_EQ(rootY, (768 - 480) / 2);

  EXPECT_EQ(host->WindowWidth(), 240);
  EXPECT_EQ(host->WindowHeight(), 480);
  EXPECT_FALSE(glfwGetWindowAttrib(host->windowHandle, GLFW_RESIZABLE));
  EXPECT_TRUE(glfwGetWindowAttrib(host->windowHandle, GLFW_DECORATED));
  EXPECT_TRUE(glfwGetWindowAttrib(host->windowHandle, GLFW_FOCUSED));
  EXPECT_EQ(glfwGetCurrentContext(), host->windowHandle);
}

struct XKeyCase {
  const char* keys;  // xdotool key names
  std::vector<std::string> calls;
};

TEST_F(WindowTest, KeysSentWithXdotoolReachDispatchKey) {
  const XKeyCase cases[] = {
      {"a", {"key 1 65", "key 3 97", "key 2 65"}},
      {"7", {"key 1 55", "key 3 55", "key 2 55"}},
      {"space", {"key 1 32", "key 3 32", "key 2 32"}},
      {"Left", {"key 1 37", "key 3 65573", "key 2 37"}},
      {"BackSpace", {"key 1 8", "key 3 8", "key 2 8"}},
      {"Delete", {"key 1 46", "key 3 127", "key 2 46"}},
      {"F5", {"key 1 116", "key 2 116"}},
      {"KP_Add", {"key 1 107", "key 3 43", "key 2 107"}},
      // xdotool lets go of the modifier first.
      {"shift+b", {"key 1 16", "key 1 66", "key 3 66", "key 2 16", "key 2 66"}},
  };
  for (const XKeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    d->calls.clear();
    Keys(std::string("key ") + c.keys);
    WaitForCalls(c.calls.size());
    EXPECT_EQ(d->calls, c.calls);
  }
  // Keys without a code give nothing at all; "z" afterwards shows that the
  // events did arrive and were dropped.
  d->calls.clear();
  Keys("key KP_Enter Alt_L Caps_Lock Caps_Lock z");
  WaitForCalls(3);
  EXPECT_EQ(d->calls, (std::vector<std::string>{"key 1 90", "key 3 122", "key 2 90"}));
}

TEST_F(WindowTest, MouseButtonsPointerAndWheel) {
  std::string w = XidText();
  ASSERT_EQ(Xdotool("mousemove --window " + w + " 10 20"), 0);
  WaitForCalls(1);
  d->calls.clear();
  // Each action is waited for: a button event reads the pointer's position
  // when it is handled.
  ASSERT_EQ(Xdotool("click --window " + w + " 8"), 0);  // a fourth button: ignored
  ASSERT_EQ(Xdotool("click --window " + w + " 1"), 0);
  WaitForCalls(2);
  ASSERT_EQ(Xdotool("click --window " + w + " 4"), 0);  // wheel up
  WaitForCalls(3);
  ASSERT_EQ(Xdotool("mousemove --window " + w + " 30 40"), 0);
  WaitForCalls(4);
  EXPECT_EQ(d->calls, (std::vector<std::string>{"mouse 4 0 10 20 0", "mouse 5 0 10 20 0",
                                                "mouse 6 -1 0 0 1", "mouse 6 -1 30 40 0"}));
}

// The message a window manager sends when the user clicks the close button.
void SendCloseRequest(Display* x, Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &event);
  XFlush(x);
}

TEST_F(WindowTest, CloseRequestIsKey432DownThenUpAndTheWindowStays) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  SendCloseRequest(x, Xid());
  XCloseDisplay(x);
  WaitForCalls(2);
  EXPECT_EQ(d->calls, (std::vector<std::string>{"key 1 432", "key 2 432"}));
  EXPECT_FALSE(glfwWindowShouldClose(host->windowHandle));
}

TEST_F(WindowTest, KeyHeldWhileTheWindowIsReplacedGetsOneKeyUp) {
  Keys("keydown a");
  WaitForCalls(2);  // down and its character
  d->calls.clear();
  int32_t serial = glContextSerial;
  GLFWwindow* old = host->windowHandle;
  host->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
  EXPECT_EQ(d->calls, std::vector<std::string>{"key 2 65"});
  EXPECT_NE(host->windowHandle, nullptr);
  EXPECT_EQ(glContextSerial, serial + 1);
  EXPECT_FALSE(host->hadFocus);
  (void)old;
  ASSERT_EQ(Xdotool("keyup a"), 0);
  glfwPollEvents();
}

TEST_F(WindowTest, CursorShownHiddenAndSwapInterval) {
  host->SetCursorShown(false);
  EXPECT_EQ(glfwGetInputMode(host->windowHandle, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
  host->SetCursorShown(true);
  EXPECT_EQ(glfwGetInputMode(host->windowHandle, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
  host->ChangeSwapInterval(0);
  EXPECT_EQ(host->swapInterval, 0);
  glfwSetWindowSize(host->windowHandle, 300, 200);
  EXPECT_TRUE(PollUntil([&] { return host->WindowWidth() == 300; }));
  EXPECT_EQ(host->WindowHeight(), 200);
  EXPECT_TRUE(d->calls.empty()) << "resizing dispatches nothing";
}

TEST(WindowNoWindow, CursorWithoutAWindowDoesNothing) {
  StartGlfwOnce();
  FakePlatform platform;
  QzGlfwGame host(&platform);
  host.SetCursorShown(false);
  host.ChangeSwapInterval(2);
  EXPECT_EQ(host.swapInterval, 2);
}

}  // namespace
