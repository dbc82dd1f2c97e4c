// The desktop game host over GLFW 3.3: one window with its OpenGL context,
// the input callbacks that turn GLFW events into the host's entry points,
// joysticks, display modes, the "kelvaran:" path scheme and the frame loop.
//
// Everything runs on the main thread; GLFW calls the callbacks from inside
// the loop's event poll or wait, and they reach the host through
// currentGlfwHost. The host owns the window (and its context) and replaces it
// on every OpenWindow; each creation raises glContextSerial so that texture
// surfaces know to rebuild their textures.
//
// What a test cannot make the real GLFW show (the clock and sleeping, the
// event wait, focus changes, joystick axes and buttons, monitor modes) goes
// through HostPlatform, whose default implementation calls GLFW; tests pass
// their own to the constructor.
//
// Private to host/: the layers above reach the host through QzGame
// (game_host.h), whose list this host implements and adds nothing to.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/game_host.h"
#include "host/glfw_shared.h"
#include "host/pads.h"
#include "host/present_schedule.h"

struct GLFWwindow;

// A video mode, laid out like GLFW's.
struct QzVideoMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t redBits = 0;
  int32_t greenBits = 0;
  int32_t blueBits = 0;
  int32_t refreshRate = 0;
};

// A joystick as GLFW's gamepad mappings see it: 15 buttons in GLFW's
// gamepad order (A, B, X, Y, left and right shoulder, back, start, guide,
// left and right stick, d-pad up, right, down, left), each 1 while pressed,
// and 6 axes (left x and y, right x and y, left and right trigger) with y
// pointing down and triggers running from -1 released to 1 pressed.
struct QzGamepadState {
  unsigned char buttons[15] = {};
  float axes[6] = {};
};

// A monitor as the host places windows on it.
struct QzMonitorInfo {
  void* handle = nullptr;    // the GLFWmonitor
  float contentScale = 1;    // the desktop's scale for it (2 on a 192 dpi screen)
  int32_t x = 0, y = 0;      // its place on the desktop
  QzVideoMode mode;          // its current (desktop) mode
  int32_t workX = 0, workY = 0;           // the corner of its area not taken by panels
  int32_t workWidth = 0, workHeight = 0;  // that area's size
};

// The platform questions of the desktop host that tests replace.
class HostPlatform {
 public:
  virtual ~HostPlatform();
  // Seconds on the GLFW timer.
  virtual double Time();
  // A timed wait of the current thread.
  virtual void SleepMillis(int32_t ms);
  // Runs the pending window events; blocks until one arrives when wait is set.
  virtual void ProcessEvents(bool wait);
  virtual bool WindowFocused(GLFWwindow* window);
  virtual bool JoystickPresent(int32_t id);
  // Null when the joystick is absent; *count is set otherwise.
  virtual const float* JoystickAxes(int32_t id, int32_t* count);
  virtual const unsigned char* JoystickButtons(int32_t id, int32_t* count);
  // The joystick's state through GLFW's gamepad mapping; false when GLFW
  // has no mapping for it (or it is absent).
  virtual bool GamepadState(int32_t id, QzGamepadState* state);
  // Has changed() called whenever a joystick is connected or disconnected.
  virtual void WatchJoysticks(void (*changed)(int id, int event));
  // Watches for the window's loss to another program or with the display
  // connection (WatchXWindow); again at every pass. WindowLost tells the
  // first; beforeWaiting collects the errors of requests already sent, since
  // a window that is gone sends no event to end a wait.
  virtual void WatchWindowLoss(GLFWwindow* window, void (*connectionLost)());
  virtual bool WindowLost(bool beforeWaiting);
  // The primary monitor's modes in GLFW's order; empty with no monitor.
  virtual std::vector<QzVideoMode> VideoModes();
  // The primary monitor's current mode; false (and *mode untouched) when
  // there is no monitor or no current mode.
  virtual bool CurrentVideoMode(QzVideoMode* mode);
  // The monitor holding the window's centre (the primary one when it lies
  // on none, or with no window); false with no monitor at all.
  virtual bool WindowMonitor(GLFWwindow* window, QzMonitorInfo* monitor);
};

// The process-wide GLFW implementation of HostPlatform.
HostPlatform* DefaultHostPlatform();

// Removes the root window's _NET_SUPPORTING_WM_CHECK when the window it
// names no longer carries it (a window manager that exited without tidying
// up), which would make GLFW abort at its first window. Run before glfwInit;
// does nothing without a display (window_manager_check.cpp).
void ClearStaleWindowManagerCheck();

// Watches the X server for the loss of the window (another program
// destroys it: XWindowGone turns true) or of the connection (the callback
// runs inside Xlib, must end the process, and must not call Xlib). Errors
// about anything else are said in one line instead of ending the process.
// Installed again at every frame pass, since GLFW 3.3 restores Xlib's
// default error handler after its own guarded requests; does nothing off
// X11 (x_window_loss.cpp).
void WatchXWindow(GLFWwindow* window, void (*onConnectionLost)());
// collectErrors: first waits for the errors of the requests already sent
// (a round trip), for a caller about to block on the window's events.
bool XWindowGone(bool collectErrors = false);
bool XConnectionGone();

// Window flags of OpenWindow.
enum QzWindowFlag : int32_t {
  WindowFullscreen = 1,
  WindowResizable = 2,
  WindowDecorated = 4,
  WindowFloating = 8,
  WindowDepthBuffer = 16,
  WindowSingleBuffered = 32,
  WindowSecondMonitor = 64,
  WindowStencilBuffer = 128,
};


class QzGlfwGame : public QzGame {
 public:
  QzVideoMode desktopMode;  // read once at construction; all zero without a monitor
  GLFWwindow* windowHandle = nullptr;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  int32_t swapInterval = 1;  // applied to every new context; < 0 keeps GLFW's default
  bool hadFocus = true;      // cleared by OpenWindow, set once the window has focus
  String appDir;             // executable's directory, no trailing slash; lazy
  String internalDir;        // appDir + "/internal"; lazy
  // The picture (windowWidth x windowHeight, what the game draws) is shown
  // enlarged by a whole scale: pictureScale in a window, fullScale in full
  // screen, centred on black. The window's own size is the picture's times
  // the scale; the game never sees it.
  int32_t pictureScale = 1;
  bool fullScreen = false;
  int32_t fullScale = 1;
  int32_t windowedX = 0, windowedY = 0;  // where the window goes back to
  bool pictureFixed = false;  // the host has sized the window itself
  PresentSchedule schedule;   // whole and picture-only frames in full screen
  // This frame's placement, decided as its render begins (DispatchRender)
  // and handed to the renderer and the present step.
  HostPicture framePicture;
  bool framePlaced = false;
  int32_t joystickIds[4] = {0, 0, 0, 0};
  int32_t joystickCount = 0;
  bool joysticksScanned = false;
  HostPlatform* platform;

  explicit QzGlfwGame(HostPlatform* platform = DefaultHostPlatform());
  ~QzGlfwGame() override;

  double Seconds() override;
  int32_t JoystickCount(bool rescan) override;
  bool ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                    Array<bool> buttons) override;
  void OpenInShell(const String& text) override;
  void SetCursorShown(bool shown) override;
  int32_t WindowWidth() override;
  int32_t WindowHeight() override;
  void OpenWindow(int32_t width, int32_t height, int32_t flags) override;
  Array<QzDisplayMode*> ListDisplayModes() override;
  QzDisplayMode* DesktopDisplayMode() override;
  void ChangeSwapInterval(int32_t interval) override;
  bool CurrentWindowSize(int32_t* width, int32_t* height) override;
  bool FramebufferSize(int32_t* width, int32_t* height) override;
  bool PicturePlacement(HostPicture* placement) override;
  // Shows the frame just rendered (present.cpp).
  void PresentFrame() override;
  // Decides the frame's placement, then renders.
  void DispatchRender() override;
  String MapPath(const String& path) override;

  // The scale the picture takes when the window opens: the monitor's
  // content scale rounded (at least 1), lowered while the window would not
  // fit the monitor's work area.
  int32_t StartScale(int32_t width, int32_t height);
  // The largest whole scale at which a picture fits the monitor's work area.
  int32_t LargestScale(const QzMonitorInfo& monitor) const;
  // One step of the window's scale (Ctrl+plus, Ctrl+minus), kept within 1
  // and the largest that fits; the window moves as little as it must to
  // stay inside the monitor's work area.
  void StepScale(int32_t step);
  // Full screen on the window's monitor at its desktop mode, and back.
  void ToggleFullScreen();
  // The window's own keys (scale, full screen); true when the key was one.
  bool HandleWindowKey(int key, int mods);
  // A pointer position in window coordinates, in picture pixels.
  void ToPicture(double* x, double* y);

  // Opens the game's window, delivers the start event and runs the frame
  // loop until the window reports that it should close.
  void RunGameLoop() override;
  // Sleeps until the next update is due, then events and focus.
  bool WaitForUpdates() override;
  // Where the picture goes now (false: one to one); what DispatchRender
  // keeps for the frame.
  bool PlacePicture(HostPicture* placement);
  // Whether GLX can copy one rectangle of the frame to the screen (present.cpp).
  bool CanCopyPictureOnly();

  // The seven window callbacks (public so tests can drive them directly).
  static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void OnCharacter(GLFWwindow* window, unsigned int codePoint);
  static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
  static void OnCursorPosition(GLFWwindow* window, double x, double y);
  static void OnScroll(GLFWwindow* window, double x, double y);
  static void OnCloseRequest(GLFWwindow* window);
  static void OnWindowSize(GLFWwindow* window, int width, int height);
  // A joystick connected or disconnected: the next read scans again.
  static void OnJoystickConnection(int id, int event);
  // The display connection is gone (called inside Xlib): as a lost window.
  static void OnConnectionLost();
  // The window is gone: one line says so, then the game closes as on a
  // close request (a complete typed name is saved) and the process ends.
  [[noreturn]] void CloseForLostWindow(const char* what);

 private:
  // One read of the joystick on a port (mapped by GLFW, else by the fixed
  // layouts); false when it gave nothing.
  bool ReadPad(int32_t port, PadReading* pad);
  void ReleaseHeldKeys();
  // Moves the window, of the given size, back inside the monitor's work area.
  void KeepInside(const QzMonitorInfo& monitor, int32_t width, int32_t height);
  void CreateWindow(int32_t width, int32_t height, int32_t flags);
  void HandleFocus();
  const String& AppDir();
};

// The host created at start-up; it adds nothing to QzGlfwGame.
class QzKelvaranGame : public QzGlfwGame {
 public:
  using QzGlfwGame::QzGlfwGame;
  ~QzKelvaranGame() override;
};

// The one desktop host, set while it is constructed: the same object as
// currentHost, seen with its window. For the window host's own use (the
// GLFW callbacks, the entry, the host window queries); every other layer
// goes through currentHost or the framework's gameHost.
extern QzGlfwGame* currentGlfwHost;
