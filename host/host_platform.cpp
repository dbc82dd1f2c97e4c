// [SECTION] The GLFW platform
// [SECTION] Joysticks
// [SECTION] Display modes
#include <GLFW/glfw3.h>

#include <chrono>
#include <thread>

#include "host/glfw_game.h"

// ---- [SECTION] The GLFW platform

HostPlatform::~HostPlatform() {}

// Seconds on GLFW's timer, which starts from zero when the library is initialised.
double HostPlatform::Time() { return glfwGetTime(); }

void HostPlatform::SleepMillis(int32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waiting blocks the thread until an event arrives; polling handles what is queued and returns.
// GLFW runs the window and input callbacks from inside these calls.
void HostPlatform::ProcessEvents(bool wait) {
  if (wait)
    glfwWaitEvents();
  else
    glfwPollEvents();
}

void HostPlatform::WatchWindowLoss(GLFWwindow* window, void (*connectionLost)()) {
  if (window) WatchXWindow(window, connectionLost);
}

bool HostPlatform::WindowLost(bool beforeWaiting) { return XWindowGone(beforeWaiting); }

// A null window counts as unfocused and never reaches GLFW.
bool HostPlatform::WindowFocused(GLFWwindow* window) {
  return window && glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
}

bool HostPlatform::JoystickPresent(int32_t id) { return glfwJoystickPresent(id) == GLFW_TRUE; }

// The array belongs to GLFW and must not be freed or kept after the joystick goes. An absent
// joystick gives null and a count of 0.
const float* HostPlatform::JoystickAxes(int32_t id, int32_t* count) {
  int n = 0;
  const float* axes = glfwGetJoystickAxes(id, &n);
  *count = n;
  return axes;
}

// Besides real buttons, GLFW by default appends four entries for each hat: up, right, down, left.
// A pad with 10 buttons and one hat thus reports 14, with the hat at 10 to 13, which is where
// FiveAxisPadLayout looks for the d-pad.
const unsigned char* HostPlatform::JoystickButtons(int32_t id, int32_t* count) {
  int n = 0;
  const unsigned char* buttons = glfwGetJoystickButtons(id, &n);
  *count = n;
  return buttons;
}

// Succeeds just for joysticks GLFW has a gamepad mapping for. On false, state is left unwritten,
// and ReadPad turns to the raw axes and buttons.
bool HostPlatform::GamepadState(int32_t id, QzGamepadState* state) {
  GLFWgamepadstate pad;
  if (glfwJoystickIsGamepad(id) != GLFW_TRUE || glfwGetGamepadState(id, &pad) != GLFW_TRUE)
    return false;
  // The loops below run to GLFW's last index, so these size checks keep them inside the arrays of
  // state.
  static_assert(sizeof(pad.buttons) == sizeof(state->buttons), "15 gamepad buttons");
  static_assert(sizeof(pad.axes) == sizeof(state->axes), "6 gamepad axes");
  for (int i = 0; i <= GLFW_GAMEPAD_BUTTON_LAST; ++i) state->buttons[i] = pad.buttons[i];
  for (int i = 0; i <= GLFW_GAMEPAD_AXIS_LAST; ++i) state->axes[i] = pad.axes[i];
  return true;
}

// GLFW holds a single joystick callback, so a later call replaces the earlier one. A plain
// function pointer carries no object, so the callback has to find its host by itself.
void HostPlatform::WatchJoysticks(void (*changed)(int id, int event)) {
  glfwSetJoystickCallback(changed);
}

namespace {
QzVideoMode FromGlfw(const GLFWvidmode& m) {
  QzVideoMode mode;
  mode.width = m.width;
  mode.height = m.height;
  mode.redBits = m.redBits;
  mode.greenBits = m.greenBits;
  mode.blueBits = m.blueBits;
  mode.refreshRate = m.refreshRate;
  return mode;
}
}  // namespace

// Without a primary monitor or a mode list the result is empty. Refresh rates are not filtered
// here; ListDisplayModes does that.
std::vector<QzVideoMode> HostPlatform::VideoModes() {
  std::vector<QzVideoMode> modes;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (!monitor) return modes;
  int count = 0;
  const GLFWvidmode* list = glfwGetVideoModes(monitor, &count);
  for (int i = 0; list && i < count; ++i) modes.push_back(FromGlfw(list[i]));
  return modes;
}

bool HostPlatform::CurrentVideoMode(QzVideoMode* mode) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* current = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (!current) return false;
  *mode = FromGlfw(*current);
  return true;
}

namespace {
// Fails before writing anything to info when the monitor is null or has no current mode.
bool MonitorInfo(GLFWmonitor* monitor, QzMonitorInfo* info) {
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (!mode) return false;
  info->handle = monitor;
  float sx = 1, sy = 1;
  glfwGetMonitorContentScale(monitor, &sx, &sy);
  info->contentScale = sx;
  glfwGetMonitorPos(monitor, &info->x, &info->y);
  info->mode = FromGlfw(*mode);
  int wx = 0, wy = 0, ww = 0, wh = 0;
  glfwGetMonitorWorkarea(monitor, &wx, &wy, &ww, &wh);
  // An empty work area counts as unknown, and the whole monitor stands in for it: position from x
  // and y, size from the current mode.
  bool hasWorkArea = ww > 0 && wh > 0;
  info->workX = hasWorkArea ? wx : info->x;
  info->workY = hasWorkArea ? wy : info->y;
  info->workWidth = hasWorkArea ? ww : mode->width;
  info->workHeight = hasWorkArea ? wh : mode->height;
  return true;
}
}  // namespace

// Chooses the monitor that holds the window's centre. With two 1920-wide monitors side by side, a
// window at x = 1800 and 800 wide has its centre at 2200, so the second is chosen.
bool HostPlatform::WindowMonitor(GLFWwindow* window, QzMonitorInfo* info) {
  if (window) {
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &w, &h);
    int cx = x + w / 2, cy = y + h / 2;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; monitors && i < count; ++i) {
      QzMonitorInfo m;
      if (!MonitorInfo(monitors[i], &m)) continue;
      // The right and bottom edges are excluded, so a centre exactly on the border of two
      // adjoining monitors belongs to just one.
      if (cx >= m.x && cx < m.x + m.mode.width && cy >= m.y && cy < m.y + m.mode.height) {
        *info = m;
        return true;
      }
    }
  }
  // Reached with no window, or with a centre outside every monitor that could be read.
  return MonitorInfo(glfwGetPrimaryMonitor(), info);
}

// Built on the first call and shared by all callers, who must not delete it.
HostPlatform* DefaultHostPlatform() {
  static HostPlatform glfwPlatform;
  return &glfwPlatform;
}

// ---- [SECTION] Joysticks

namespace {

// Each port takes 32 key codes from 256 up, so ports 0 to 3 end at 383, just below the touch codes
// at 384.
constexpr int32_t MaxJoysticks = 4;
// GLFW's joystick ids run from 0 to 15.
constexpr int32_t JoystickIdLimit = 16;
static_assert(MappedButtons == 14, "the framework's 14 pad buttons");

// Where one of the framework's six stick values (left x, y, z, right x, y,
// z) comes from on a joystick GLFW has no mapping for.
enum class AxisConversion { Plain, Negated, FromButton };
struct AxisSource {
  int32_t index;  // of the joystick's axes, or of its buttons for FromButton
  AxisConversion conversion;
};
constexpr AxisSource Axis(int32_t i) { return {i, AxisConversion::Plain}; }
constexpr AxisSource NegatedAxis(int32_t i) { return {i, AxisConversion::Negated}; }
constexpr AxisSource ButtonAsAxis(int32_t i) { return {i, AxisConversion::FromButton}; }

// Both arrays are indexed by the framework's order and hold the joystick's own indices.
struct JoystickLayout {
  AxisSource axes[6];
  int32_t buttons[MappedButtons];  // the joystick's button for each framework button
};

// Pads that report 5 axes and 14 buttons: the triggers share axis 2, each
// on its own side of it.
constexpr JoystickLayout FiveAxisPadLayout = {
    {Axis(0), NegatedAxis(1), Axis(2), Axis(4), NegatedAxis(3), NegatedAxis(2)},
    {0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9}};
// Every other joystick: the triggers are buttons 6 and 7.
constexpr JoystickLayout OtherJoystickLayout = {
    {Axis(0), Axis(1), ButtonAsAxis(6), Axis(2), NegatedAxis(3), ButtonAsAxis(7)},
    {1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11}};

// What a joystick reported; indices at or past a count read as 0.
struct JoystickReading {
  const float* axes;
  int32_t axisCount;
  const unsigned char* buttons;
  int32_t buttonCount;

  // Only the upper bound is tested, so an index must not be negative; those in the layouts are
  // not.
  float AxisValue(int32_t i) const { return i < axisCount ? axes[i] : 0.0f; }
  bool Pressed(int32_t i) const { return i < buttonCount && buttons[i] == GLFW_PRESS; }

  // On the five-axis pad, a reading of 0.6 on the shared axis 2 gives 0.6 for the left trigger and
  // -0.6 for the right.
  float Value(AxisSource source) const {
    switch (source.conversion) {
      case AxisConversion::Negated:
        return -AxisValue(source.index);
      case AxisConversion::FromButton:
        return Pressed(source.index) ? 1.0f : 0.0f;
      case AxisConversion::Plain:
        break;
    }
    return AxisValue(source.index);
  }
};

// Pads GLFW knows: its gamepad buttons in the framework's order (A, B, X, Y,
// shoulders, back, start, d-pad left, up, right, down, stick clicks).
constexpr int32_t GamepadButtonMap[MappedButtons] = {
    GLFW_GAMEPAD_BUTTON_A,          GLFW_GAMEPAD_BUTTON_B,
    GLFW_GAMEPAD_BUTTON_X,          GLFW_GAMEPAD_BUTTON_Y,
    GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER,
    GLFW_GAMEPAD_BUTTON_BACK,       GLFW_GAMEPAD_BUTTON_START,
    GLFW_GAMEPAD_BUTTON_DPAD_LEFT,  GLFW_GAMEPAD_BUTTON_DPAD_UP,
    GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, GLFW_GAMEPAD_BUTTON_DPAD_DOWN,
    GLFW_GAMEPAD_BUTTON_LEFT_THUMB, GLFW_GAMEPAD_BUTTON_RIGHT_THUMB};

// The six stick values in the framework's places and signs: y up-positive,
// and each trigger from 0 released to 1 pressed on its own side's z.
void GamepadSticks(const QzGamepadState& pad, float s[6]) {
  s[0] = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
  // GLFW's stick y grows downwards, hence the change of sign.
  s[1] = -pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
  // GLFW reports a trigger from -1 to 1; this maps -1 to 0, 0 to 0.5 and 1 to 1.
  s[2] = (pad.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] + 1.0f) * 0.5f;
  s[3] = pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_X];
  s[4] = -pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y];
  s[5] = (pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] + 1.0f) * 0.5f;
}

}  // namespace

// Just marks the list as stale, whichever joystick changed; the next JoystickCount call scans
// again.
void QzGlfwGame::OnJoystickConnection(int id, int event) {
  (void)id;
  (void)event;
  if (currentGlfwHost) currentGlfwHost->joysticksScanned = false;
}

// Packs the ids present into ports without gaps: joysticks 0 and 2 become ports 0 and 1. A port
// can therefore mean another joystick after a rescan.
int32_t QzGlfwGame::JoystickCount(bool rescan) {
  if (!rescan && joysticksScanned) return joystickCount;
  // A scan that finds nothing is remembered too, so later calls do not probe all the ids again.
  joysticksScanned = true;
  joystickCount = 0;
  for (int32_t id = 0; id < JoystickIdLimit && joystickCount < MaxJoysticks; ++id)
    if (platform->JoystickPresent(id)) joystickIds[joystickCount++] = id;
  return joystickCount;
}

namespace {

// A pad GLFW has a mapping for, read through it.
void ReadMappedPad(const QzGamepadState& pad, PadReading* out) {
  GamepadSticks(pad, out->sticks);
  for (int32_t k = 0; k < MappedButtons; ++k) out->buttons[k] = pad.buttons[GamepadButtonMap[k]] == GLFW_PRESS;
}

// Any other joystick, through the fixed layout its axes and buttons fit.
void ReadByLayout(const JoystickReading& r, PadReading* out) {
  // Both counts must match exactly; a pad with 5 axes and 12 buttons takes the other layout.
  const JoystickLayout& layout =
      (r.axisCount == 5 && r.buttonCount == 14) ? FiveAxisPadLayout : OtherJoystickLayout;
  for (int32_t i = 0; i < 6; ++i) out->sticks[i] = r.Value(layout.axes[i]);
  for (int32_t k = 0; k < MappedButtons; ++k) out->buttons[k] = r.Pressed(layout.buttons[k]);
}

}  // namespace

// The port must be below the last count, as joystickIds is read without a check; ReadJoystick sees
// to that.
bool QzGlfwGame::ReadPad(int32_t port, PadReading* pad) {
  int32_t id = joystickIds[port];
  QzGamepadState state;
  if (platform->GamepadState(id, &state)) {
    ReadMappedPad(state, pad);
    return true;
  }
  JoystickReading r{};
  r.axes = platform->JoystickAxes(id, &r.axisCount);
  r.buttons = platform->JoystickButtons(id, &r.buttonCount);
  // Either array is null once the joystick is gone, even if the last scan still lists it. The pad
  // is then left unwritten.
  if (!r.axes || !r.buttons) return false;
  ReadByLayout(r, pad);
  return true;
}

bool QzGlfwGame::ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                              Array<bool> buttons) {
  // This call also rescans when the list is stale, so it must come before ReadPad uses
  // joystickIds.
  if (port < 0 || port >= JoystickCount(false)) return false;
  PadReading pad;
  if (!ReadPad(port, &pad)) return false;
  FillJoyArrays(pad, x, y, z, buttons);
  return true;
}

// ---- [SECTION] Display modes

Array<QzDisplayMode*> QzGlfwGame::ListDisplayModes() {
  // Collected first because the array's length has to be known when it is made. Of modes at 60, 75
  // and 0, the first and last are kept.
  std::vector<QzVideoMode> kept;
  for (const QzVideoMode& m : platform->VideoModes())
    if (m.refreshRate == 60 || m.refreshRate == 0) kept.push_back(m);
  // NewArray(0) is the shared empty array.
  Array<QzDisplayMode*> modes = Array<QzDisplayMode*>::NewArray(static_cast<int32_t>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i)
    modes[static_cast<int32_t>(i)] = GcNew<QzDisplayMode>(kept[i].width, kept[i].height);
  return modes;
}

// Returns a new object on each call, built from the stored desktopMode without asking the platform
// again.
QzDisplayMode* QzGlfwGame::DesktopDisplayMode() {
  return GcNew<QzDisplayMode>(desktopMode.width, desktopMode.height);
}
