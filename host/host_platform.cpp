// [SECTION] The GLFW platform
// [SECTION] Joysticks
// [SECTION] Display modes
#include <GLFW/glfw3.h>

#include <chrono>
#include <thread>

#include "host/glfw_game.h"

// ---- [SECTION] The GLFW platform

HostPlatform::~HostPlatform() {}

double HostPlatform::Time() { return glfwGetTime(); }

void HostPlatform::SleepMillis(int32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void HostPlatform::ProcessEvents(bool wait) {
  if (wait)
    glfwWaitEvents();
  else
    glfwPollEvents();
}

bool HostPlatform::WindowFocused(GLFWwindow* window) {
  return window && glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
}

bool HostPlatform::JoystickPresent(int32_t id) { return glfwJoystickPresent(id) == GLFW_TRUE; }

const float* HostPlatform::JoystickAxes(int32_t id, int32_t* count) {
  int n = 0;
  const float* axes = glfwGetJoystickAxes(id, &n);
  *count = n;
  return axes;
}

const unsigned char* HostPlatform::JoystickButtons(int32_t id, int32_t* count) {
  int n = 0;
  const unsigned char* buttons = glfwGetJoystickButtons(id, &n);
  *count = n;
  return buttons;
}

bool HostPlatform::GamepadState(int32_t id, QzGamepadState* state) {
  GLFWgamepadstate pad;
  if (glfwJoystickIsGamepad(id) != GLFW_TRUE || glfwGetGamepadState(id, &pad) != GLFW_TRUE)
    return false;
  static_assert(sizeof(pad.buttons) == sizeof(state->buttons), "15 gamepad buttons");
  static_assert(sizeof(pad.axes) == sizeof(state->axes), "6 gamepad axes");
  for (int i = 0; i <= GLFW_GAMEPAD_BUTTON_LAST; ++i) state->buttons[i] = pad.buttons[i];
  for (int i = 0; i <= GLFW_GAMEPAD_AXIS_LAST; ++i) state->axes[i] = pad.axes[i];
  return true;
}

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
  bool hasWorkArea = ww > 0 && wh > 0;
  info->workX = hasWorkArea ? wx : info->x;
  info->workY = hasWorkArea ? wy : info->y;
  info->workWidth = hasWorkArea ? ww : mode->width;
  info->workHeight = hasWorkArea ? wh : mode->height;
  return true;
}
}  // namespace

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
      if (cx >= m.x && cx < m.x + m.mode.width && cy >= m.y && cy < m.y + m.mode.height) {
        *info = m;
        return true;
      }
    }
  }
  return MonitorInfo(glfwGetPrimaryMonitor(), info);
}

HostPlatform* DefaultHostPlatform() {
  static HostPlatform glfwPlatform;
  return &glfwPlatform;
}

// ---- [SECTION] Joysticks

namespace {

constexpr int32_t MaxJoysticks = 4;
constexpr int32_t JoystickIdLimit = 16;
constexpr int32_t JoystickButtonSlots = 32;
constexpr int32_t MappedButtons = 14;

// Axis map entries: source index in the low 4 bits, conversion above.
constexpr int32_t AxisPlain = 0x00;
constexpr int32_t AxisHalfUp = 0x10;    // (a + 1) / 2
constexpr int32_t AxisHalfDown = 0x20;  // (1 - a) / 2
constexpr int32_t AxisNegate = 0x40;
constexpr int32_t AxisButton = 0x80;    // button as 0 or 1

struct JoystickLayout {
  int32_t axes[6];
  int32_t buttons[MappedButtons];
};

// Layout A fits pads that report 5 axes and 14 buttons; B is everything else.
constexpr JoystickLayout LayoutA = {{0x00, 0x41, 0x02, 0x04, 0x43, 0x42},
                                    {0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9}};
constexpr JoystickLayout LayoutB = {{0x00, 0x01, 0x86, 0x02, 0x43, 0x87},
                                    {1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11}};

// What a joystick reported; indices at or past a count read as 0.
struct JoystickReading {
  const float* axes;
  int32_t axisCount;
  const unsigned char* buttons;
  int32_t buttonCount;

  float Axis(int32_t i) const { return i < axisCount ? axes[i] : 0.0f; }
  bool Pressed(int32_t i) const { return i < buttonCount && buttons[i] == GLFW_PRESS; }

  float Convert(int32_t entry) const {
    int32_t i = entry & 0x0F;
    switch (entry & ~0x0F) {
      case AxisHalfUp:
        return (Axis(i) + 1.0f) * 0.5f;
      case AxisHalfDown:
        return (1.0f - Axis(i)) * 0.5f;
      case AxisNegate:
        return -Axis(i);
      case AxisButton:
        return Pressed(i) ? 1.0f : 0.0f;
      case AxisPlain:
      default:
        return Axis(i);
    }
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

// The six stick values in layout A's places and signs: y up-positive, and
// each trigger from 0 released to 1 pressed on its own side's z.
void GamepadSticks(const QzGamepadState& pad, float s[6]) {
  s[0] = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
  s[1] = -pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
  s[2] = (pad.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] + 1.0f) * 0.5f;
  s[3] = pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_X];
  s[4] = -pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y];
  s[5] = (pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] + 1.0f) * 0.5f;
}

}  // namespace

void QzGlfwGame::OnJoystickConnection(int id, int event) {
  (void)id;
  (void)event;
  if (currentGlfwHost) currentGlfwHost->joysticksScanned = false;
}

int32_t QzGlfwGame::JoystickCount(bool rescan) {
  if (!rescan && joysticksScanned) return joystickCount;
  joysticksScanned = true;
  joystickCount = 0;
  for (int32_t id = 0; id < JoystickIdLimit && joystickCount < MaxJoysticks; ++id)
    if (platform->JoystickPresent(id)) joystickIds[joystickCount++] = id;
  return joystickCount;
}

bool QzGlfwGame::ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                              Array<bool> buttons) {
  if (port < 0 || port >= JoystickCount(false)) return false;
  // A pad GLFW has a mapping for reads through it; any other joystick
  // through the two fixed layouts.
  QzGamepadState pad;
  bool mapped = platform->GamepadState(joystickIds[port], &pad);
  JoystickReading r{};
  const JoystickLayout* layout = nullptr;
  float s[6];
  if (mapped) {
    GamepadSticks(pad, s);
  } else {
    r.axes = platform->JoystickAxes(joystickIds[port], &r.axisCount);
    r.buttons = platform->JoystickButtons(joystickIds[port], &r.buttonCount);
    if (!r.axes || !r.buttons) return false;
    layout = (r.axisCount == 5 && r.buttonCount == 14) ? &LayoutA : &LayoutB;
    for (int32_t i = 0; i < 6; ++i) s[i] = r.Convert(layout->axes[i]);
  }
  // The arrays are the framework's fixed-size records; write only what fits.
  Array<float>* targets[3] = {&x, &y, &z};
  for (int32_t stick = 0; stick < 2; ++stick)
    for (int32_t k = 0; k < 3; ++k)
      if (stick < targets[k]->Length()) (*targets[k])[stick] = s[stick * 3 + k];
  int32_t slots = buttons.Length() < JoystickButtonSlots ? buttons.Length() : JoystickButtonSlots;
  for (int32_t k = 0; k < slots; ++k) {
    if (k >= MappedButtons)
      buttons[k] = false;
    else if (mapped)
      buttons[k] = pad.buttons[GamepadButtonMap[k]] == GLFW_PRESS;
    else
      buttons[k] = r.Pressed(layout->buttons[k]);
  }
  return true;
}

// ---- [SECTION] Display modes

Array<QzDisplayMode*> QzGlfwGame::ListDisplayModes() {
  std::vector<QzVideoMode> kept;
  for (const QzVideoMode& m : platform->VideoModes())
    if (m.refreshRate == 60 || m.refreshRate == 0) kept.push_back(m);
  // NewArray(0) is the shared empty array.
  Array<QzDisplayMode*> modes = Array<QzDisplayMode*>::NewArray(static_cast<int32_t>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i)
    modes[static_cast<int32_t>(i)] = GcNew<QzDisplayMode>(kept[i].width, kept[i].height);
  return modes;
}

QzDisplayMode* QzGlfwGame::DesktopDisplayMode() {
  return GcNew<QzDisplayMode>(desktopMode.width, desktopMode.height);
}
