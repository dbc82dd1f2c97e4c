// [SECTION] Construction and simple overrides
// [SECTION] Opening the window
// [SECTION] Window callbacks
// [SECTION] Frame loop
// [SECTION] Shell
#include "host/glfw_game.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "runtime/errors.h"

extern char** environ;

QzGlfwGame* currentGlfwHost = nullptr;

// ---- [SECTION] Construction and simple overrides

QzGlfwGame::QzGlfwGame(HostPlatform* platform) : platform(platform) {
  swapInterval = 1;
  hadFocus = true;
  currentGlfwHost = this;
  platform->CurrentVideoMode(&desktopMode);
}

QzGlfwGame::~QzGlfwGame() {}

QzKelvaranGame::~QzKelvaranGame() {}

double QzGlfwGame::Seconds() { return platform->Time(); }

void QzGlfwGame::SetCursorShown(bool shown) {
  if (!windowHandle) return;
  glfwSetInputMode(windowHandle, GLFW_CURSOR, shown ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

// The picture is shown one to one, drawn straight to the window, only at
// scale 1 in a window whose framebuffer is no larger than the picture
// (while a scale step is under way the framebuffer may still have its old
// size: the picture then sits at its top left, on black, for that frame).
bool QzGlfwGame::PlacePicture(HostPicture* placement) {
  if (!windowHandle) return false;
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(windowHandle, &fw, &fh);
  int32_t scale = fullScreen ? fullScale : pictureScale;
  if (!fullScreen && scale == 1 && fw <= windowWidth && fh <= windowHeight) return false;
  placement->width = windowWidth;
  placement->height = windowHeight;
  placement->scale = scale;
  placement->frameWidth = fw;
  placement->frameHeight = fh;
  placement->left = fullScreen ? (fw - windowWidth * scale) / 2 : 0;
  placement->top = fullScreen ? (fh - windowHeight * scale) / 2 : 0;
  placement->pictureOnly = fullScreen && schedule.PictureOnlyDue() && CanCopyPictureOnly();
  return true;
}

void QzGlfwGame::DispatchRender() {
  framePicture = HostPicture();
  framePlaced = PlacePicture(&framePicture);
  QzGame::DispatchRender();
}

bool QzGlfwGame::PicturePlacement(HostPicture* placement) {
  if (framePlaced) *placement = framePicture;
  return framePlaced;
}

// The renderer asks GLFW itself rather than the cached size, which changes
// only when the size callback has run.
bool QzGlfwGame::CurrentWindowSize(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  if (windowHandle) glfwGetWindowSize(windowHandle, &w, &h);
  *width = w;
  *height = h;
  return windowHandle != nullptr;
}

bool QzGlfwGame::FramebufferSize(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  if (windowHandle) glfwGetFramebufferSize(windowHandle, &w, &h);
  *width = w;
  *height = h;
  return windowHandle != nullptr;
}

int32_t QzGlfwGame::WindowWidth() { return windowWidth; }
int32_t QzGlfwGame::WindowHeight() { return windowHeight; }

void QzGlfwGame::ChangeSwapInterval(int32_t interval) {
  swapInterval = interval;
  if (interval >= 0 && windowHandle) glfwSwapInterval(interval);
}

// ---- [SECTION] Opening the window

void QzGlfwGame::OpenWindow(int32_t width, int32_t height, int32_t flags) {
  hadFocus = false;
  if (windowHandle) {
    ReleaseHeldKeys();
    glfwDestroyWindow(windowHandle);
    windowHandle = nullptr;
  }
  CreateWindow(width, height, flags);
  glfwMakeContextCurrent(windowHandle);
  if (swapInterval >= 0) glfwSwapInterval(swapInterval);
  glfwSetKeyCallback(windowHandle, OnKey);
  glfwSetCharCallback(windowHandle, OnCharacter);
  glfwSetMouseButtonCallback(windowHandle, OnMouseButton);
  glfwSetScrollCallback(windowHandle, OnScroll);
  glfwSetCursorPosCallback(windowHandle, OnCursorPosition);
  glfwSetWindowCloseCallback(windowHandle, OnCloseRequest);
  glfwSetWindowSizeCallback(windowHandle, OnWindowSize);
  platform->WatchJoysticks(OnJoystickConnection);
}

// A key held while the window is replaced would otherwise stay down forever:
// the new window never sees its release.
void QzGlfwGame::ReleaseHeldKeys() {
  for (int32_t n = 32; n <= 345; ++n) {
    int32_t code = TranslateKey(n);
    if (code != 0 && glfwGetKey(windowHandle, n) == GLFW_PRESS) DispatchKey(QzEventCodes::EventKeyUp, code);
  }
}

namespace {

void SetWindowHints(int32_t flags) {
  auto flag = [flags](int32_t bit) { return (flags & bit) ? GLFW_TRUE : GLFW_FALSE; };
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, (flags & WindowDepthBuffer) ? 32 : 0);
  glfwWindowHint(GLFW_STENCIL_BITS, (flags & WindowStencilBuffer) ? 8 : 0);
  glfwWindowHint(GLFW_RESIZABLE, flag(WindowResizable));
  glfwWindowHint(GLFW_DECORATED, flag(WindowDecorated));
  glfwWindowHint(GLFW_FLOATING, flag(WindowFloating));
  // A desktop window is created hidden and shown once it is centred.
  glfwWindowHint(GLFW_VISIBLE, flag(WindowFullscreen));
  glfwWindowHint(GLFW_DOUBLEBUFFER, (flags & WindowSingleBuffered) ? GLFW_FALSE : GLFW_TRUE);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_REFRESH_RATE, 60);
}

// Monitor (flags >> 6) & 1, or the last one when there are fewer; null
// (a desktop window) when there is no monitor at all.
GLFWmonitor* FullscreenMonitor(int32_t flags) {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  if (!monitors || count <= 0) return nullptr;
  int index = (flags >> 6) & 1;
  return monitors[index < count ? index : count - 1];
}

}  // namespace

void QzGlfwGame::CreateWindow(int32_t width, int32_t height, int32_t flags) {
  SetWindowHints(flags);
  bool fullscreen = (flags & WindowFullscreen) != 0;
  GLFWmonitor* monitor = fullscreen ? FullscreenMonitor(flags) : nullptr;
  // A desktop window shows the picture at its scale; full screen keeps the
  // size asked for.
  int32_t k = fullscreen ? 1 : pictureScale;
  windowHandle = glfwCreateWindow(width * k, height * k, identity.title, monitor, nullptr);
  if (!windowHandle) {
    PrintLine("glfwCreateWindow FAILED!");
    std::abort();
  }
  windowWidth = width;
  windowHeight = height;
  glContextSerial += 1;
  if (fullscreen) return;
  int32_t w = width * pictureScale, h = height * pictureScale;
  glfwSetWindowPos(windowHandle, (desktopMode.width - w) / 2, (desktopMode.height - h) / 2);
  glfwShowWindow(windowHandle);
}

// ---- [SECTION] Scale and full screen

int32_t QzGlfwGame::LargestScale(const QzMonitorInfo& monitor) const {
  if (windowWidth <= 0 || windowHeight <= 0) return 1;
  int32_t k = std::min(monitor.workWidth / windowWidth, monitor.workHeight / windowHeight);
  return std::max(k, 1);
}

int32_t QzGlfwGame::StartScale(int32_t width, int32_t height) {
  QzMonitorInfo monitor;
  if (!platform->WindowMonitor(nullptr, &monitor) || width <= 0 || height <= 0) return 1;
  int32_t k = static_cast<int32_t>(std::lround(monitor.contentScale));
  while (k > 1 && (width * k > monitor.workWidth || height * k > monitor.workHeight)) --k;
  return std::max(k, 1);
}

void QzGlfwGame::StepScale(int32_t step) {
  if (!windowHandle || fullScreen) return;
  QzMonitorInfo monitor;
  int32_t largest = platform->WindowMonitor(windowHandle, &monitor) ? LargestScale(monitor) : 1;
  int32_t k = std::max(1, std::min(pictureScale + step, largest));
  if (k == pictureScale) return;
  pictureScale = k;
  pictureFixed = true;
  glfwSetWindowSize(windowHandle, windowWidth * k, windowHeight * k);
  KeepInside(monitor, windowWidth * k, windowHeight * k);
}

namespace {

// The start of a span of `size` (plus its frame's `before` and `after`)
// moved as little as it must to lie within [low, low + room); a span too
// large for the room keeps its start at the room's start.
int32_t ClampedStart(int32_t start, int32_t size, int32_t before, int32_t after, int32_t low,
                     int32_t room) {
  start = std::min(start, low + room - size - after);
  return std::max(start, low + before);
}

}  // namespace

// A window grows from its top-left corner: without this, a larger scale
// could push the board's bottom off the screen.
void QzGlfwGame::KeepInside(const QzMonitorInfo& monitor, int32_t width, int32_t height) {
  int x = 0, y = 0, left = 0, top = 0, right = 0, bottom = 0;
  glfwGetWindowPos(windowHandle, &x, &y);
  glfwGetWindowFrameSize(windowHandle, &left, &top, &right, &bottom);
  int32_t nx = ClampedStart(x, width, left, right, monitor.workX, monitor.workWidth);
  int32_t ny = ClampedStart(y, height, top, bottom, monitor.workY, monitor.workHeight);
  if (nx != x || ny != y) glfwSetWindowPos(windowHandle, nx, ny);
}

void QzGlfwGame::ToggleFullScreen() {
  if (!windowHandle) return;
  pictureFixed = true;
  if (fullScreen) {
    fullScreen = false;
    glfwSetWindowMonitor(windowHandle, nullptr, windowedX, windowedY, windowWidth * pictureScale,
                         windowHeight * pictureScale, 0);
    glfwSetInputMode(windowHandle, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    return;
  }
  QzMonitorInfo monitor;
  if (!platform->WindowMonitor(windowHandle, &monitor)) return;
  glfwGetWindowPos(windowHandle, &windowedX, &windowedY);
  // The whole monitor at its desktop mode: no mode change, whatever fits.
  fullScale = std::max(1, std::min(monitor.mode.width / windowWidth,
                                   monitor.mode.height / windowHeight));
  fullScreen = true;
  schedule.EnterFullScreen();
  glfwSetWindowMonitor(windowHandle, static_cast<GLFWmonitor*>(monitor.handle), 0, 0,
                       monitor.mode.width, monitor.mode.height, monitor.mode.refreshRate);
  glfwSetInputMode(windowHandle, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
}

bool QzGlfwGame::HandleWindowKey(int key, int mods) {
  bool control = (mods & GLFW_MOD_CONTROL) != 0;
  if (IsFullScreenKey(key, mods)) {
    ToggleFullScreen();
    return true;
  }
  if (control && (key == GLFW_KEY_EQUAL || key == GLFW_KEY_KP_ADD)) {
    StepScale(1);
    return true;
  }
  if (control && (key == GLFW_KEY_MINUS || key == GLFW_KEY_KP_SUBTRACT)) {
    StepScale(-1);
    return true;
  }
  return false;
}

void QzGlfwGame::ToPicture(double* x, double* y) {
  HostPicture p;
  if (!PlacePicture(&p)) return;
  *x = (*x - p.left) / p.scale;
  *y = (*y - p.top) / p.scale;
}

// ---- [SECTION] Window callbacks
// GLFW runs these inside the loop's event poll, on the main thread.

void QzGlfwGame::OnKey(GLFWwindow*, int key, int, int action, int mods) {
  QzGlfwGame* host = currentGlfwHost;
  // The window's own keys never reach the game (Alt+Enter is not an enter).
  if ((action == GLFW_PRESS || action == GLFW_REPEAT) && host->HandleWindowKey(key, mods)) return;
  DispatchGlfwKey(host, key, action);
}

void QzGlfwGame::OnCharacter(GLFWwindow*, unsigned int codePoint) {
  currentGlfwHost->DispatchKey(QzEventCodes::EventCharacter, static_cast<int32_t>(codePoint));
}

void QzGlfwGame::OnMouseButton(GLFWwindow* window, int button, int action, int) {
  if (button < 0 || button > 2) return;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  currentGlfwHost->ToPicture(&x, &y);
  int32_t event = action == GLFW_PRESS ? QzEventCodes::EventButtonDown : QzEventCodes::EventButtonUp;
  currentGlfwHost->DispatchMouse(event, button, static_cast<float>(x), static_cast<float>(y), 0);
}

void QzGlfwGame::OnCursorPosition(GLFWwindow*, double x, double y) {
  currentGlfwHost->ToPicture(&x, &y);
  currentGlfwHost->DispatchMouse(QzEventCodes::EventPointerMove, -1, static_cast<float>(x),
                                 static_cast<float>(y), 0);
}

void QzGlfwGame::OnScroll(GLFWwindow*, double, double y) {
  currentGlfwHost->DispatchMouse(QzEventCodes::EventPointerMove, -1, 0, 0, static_cast<float>(y));
}

// The window stays open; the framework decides what closing means.
void QzGlfwGame::OnCloseRequest(GLFWwindow* window) {
  glfwSetWindowShouldClose(window, GLFW_FALSE);
  currentGlfwHost->DispatchKey(QzEventCodes::EventKeyDown, KeyCodeClose);
  currentGlfwHost->DispatchKey(QzEventCodes::EventKeyUp, KeyCodeClose);
}

// Once the host sizes the window itself (a scale, full screen), the window's
// size is the picture's times the scale and the picture keeps its size.
void QzGlfwGame::OnWindowSize(GLFWwindow*, int width, int height) {
  if (currentGlfwHost->pictureFixed) return;
  currentGlfwHost->windowWidth = width;
  currentGlfwHost->windowHeight = height;
}

// ---- [SECTION] Frame loop

void QzGlfwGame::RunGameLoop() {
  pictureScale = StartScale(identity.width, identity.height);
  pictureFixed = pictureScale != 1;
  OpenWindow(identity.width, identity.height, WindowDecorated);
  DispatchStart();
  while (!glfwWindowShouldClose(windowHandle)) RunFramePass();
}

// The desktop blocks between frames: it sleeps until the next update is
// due, runs the window's events (waiting for one while suspended), then
// follows the focus; the updates then always run.
bool QzGlfwGame::WaitForUpdates() {
  if (nextUpdateTime != 0) {
    double wait = nextUpdateTime - platform->Time();
    if (wait > 0) platform->SleepMillis(static_cast<int32_t>(wait * 1000.0));
  }
  platform->WatchWindowLoss(windowHandle, OnConnectionLost);
  const char* const gone = "the window was destroyed by another program";
  if (suspended && platform->WindowLost(true)) CloseForLostWindow(gone);
  platform->ProcessEvents(suspended);
  if (platform->WindowLost(false)) CloseForLostWindow(gone);
  HandleFocus();
  return true;
}

void QzGlfwGame::OnConnectionLost() {
  currentGlfwHost->CloseForLostWindow("the connection to the display was lost");
}

void QzGlfwGame::CloseForLostWindow(const char* what) {
  PrintErrorLine(String::FromUtf8(std::string(identity.title) + ": " + what +
                                  "; the game closes as on a close request"));
  DispatchKey(QzEventCodes::EventKeyDown, KeyCodeClose);
  EndProcess(0);
}

// A window that never had focus is never suspended.
void QzGlfwGame::HandleFocus() {
  if (platform->WindowFocused(windowHandle)) {
    hadFocus = true;
    FollowPlayer(false);
  } else if (hadFocus) {
    FollowPlayer(true);
  }
}

// ---- [SECTION] Shell

// The text goes to the desktop's opener as one argument of a new process,
// never through a shell command line, so no character in it is interpreted.
void QzGlfwGame::OpenInShell(const String& text) {
  std::string target = text.ToNarrow();
  char opener[] = "xdg-open";
  char* argv[] = {opener, &target[0], nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return;
  // Reap the opener when it ends so that it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}
