// What every host over GLFW shares: its start, key numbers (the desktop's
// 3.3 and the browser's port share them), key delivery, the full-screen key,
// the error callback.
#include "host/glfw_shared.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <string>

#include "host/game_host.h"
#include "host/input_codes.h"
#include "runtime/errors.h"

namespace {

// Starts from an all-zero array, so a GLFW number left out below gives 0, which TranslateKey's
// callers treat as no key. The size covers 32 to 345 inclusive: 345 - 32 + 1 = 314.
constexpr std::array<uint8_t, 314> BuildKeyTable() {
  std::array<uint8_t, 314> t{};
  // Needs n within 32..345 and a code of at most 255, since the cast to a byte would cut a larger
  // one. The highest code set here is 222.
  auto set = [&t](int n, int code) { t[n - 32] = static_cast<uint8_t>(code); };
  set(GLFW_KEY_SPACE, KeySpace);
  set(34, KeyApostrophe);  // never reported by GLFW; kept for quote-key layouts
  set(GLFW_KEY_APOSTROPHE, KeyApostrophe);
  set(GLFW_KEY_COMMA, KeyComma);
  set(GLFW_KEY_MINUS, KeyMinus);
  set(GLFW_KEY_PERIOD, KeyPeriod);
  set(GLFW_KEY_SLASH, KeySlash);
  for (int n = 0; n <= 9; ++n) set(GLFW_KEY_0 + n, Key0 + n);
  set(GLFW_KEY_SEMICOLON, KeySemicolon);
  set(GLFW_KEY_EQUAL, KeyEqual);
  for (int n = 0; n < 26; ++n) set(GLFW_KEY_A + n, KeyA + n);
  set(GLFW_KEY_LEFT_BRACKET, KeyLeftBracket);
  set(GLFW_KEY_BACKSLASH, KeyBackslash);
  set(GLFW_KEY_RIGHT_BRACKET, KeyRightBracket);
  set(GLFW_KEY_GRAVE_ACCENT, KeyGraveAccent);
  set(126, KeyGraveAccent);  // never reported by GLFW
  set(GLFW_KEY_ESCAPE, KeyEscape);
  set(GLFW_KEY_PAUSE, KeyPause);
  set(GLFW_KEY_ENTER, KeyEnter);
  set(GLFW_KEY_TAB, KeyTab);
  set(GLFW_KEY_BACKSPACE, KeyBackspace);
  set(GLFW_KEY_INSERT, KeyInsert);
  set(GLFW_KEY_DELETE, KeyDelete);
  set(GLFW_KEY_RIGHT, KeyRight);
  set(GLFW_KEY_LEFT, KeyLeft);
  set(GLFW_KEY_DOWN, KeyDown);
  set(GLFW_KEY_UP, KeyUp);
  set(GLFW_KEY_PAGE_UP, KeyPageUp);
  set(GLFW_KEY_PAGE_DOWN, KeyPageDown);
  set(GLFW_KEY_HOME, KeyHome);
  set(GLFW_KEY_END, KeyEnd);
  // n counts from 0, so F12 is n = 11 and gets 112 + 11 = 123.
  for (int n = 0; n < 12; ++n) set(GLFW_KEY_F1 + n, KeyF1 + n);
  for (int n = 0; n <= 9; ++n) set(GLFW_KEY_KP_0 + n, KeyPad0 + n);
  set(GLFW_KEY_KP_DECIMAL, KeyPadDecimal);
  set(GLFW_KEY_KP_DIVIDE, KeyPadDivide);
  set(GLFW_KEY_KP_MULTIPLY, KeyPadMultiply);
  set(GLFW_KEY_KP_SUBTRACT, KeyPadSubtract);
  set(GLFW_KEY_KP_ADD, KeyPadAdd);
  set(GLFW_KEY_LEFT_SHIFT, KeyShift);
  set(GLFW_KEY_LEFT_CONTROL, KeyControl);
  set(GLFW_KEY_RIGHT_SHIFT, KeyShift);
  set(GLFW_KEY_RIGHT_CONTROL, KeyControl);
  return t;
}

}  // namespace

const std::array<uint8_t, 314> keyTranslation = BuildKeyTable();

// Digits and letters are the same numbers in both spaces.
static_assert(GLFW_KEY_0 == Key0 && GLFW_KEY_A == KeyA, "digit and letter keys keep their numbers");

// Digits and letters skip the table, which the static_assert above permits. Other keys go through
// it: the left arrow, 263 in GLFW, reads entry 231 and gives 37.
int32_t TranslateKey(int32_t glfwKey) {
  bool digit = glfwKey >= GLFW_KEY_0 && glfwKey <= GLFW_KEY_9;
  if (digit || (glfwKey >= GLFW_KEY_A && glfwKey <= GLFW_KEY_Z)) return glfwKey;
  // Must come before the lookup, which has no bounds check; GLFW_KEY_UNKNOWN is -1 and ends here
  // as 0.
  if (glfwKey < GLFW_KEY_SPACE || glfwKey > GLFW_KEY_RIGHT_CONTROL) return 0;
  return keyTranslation[glfwKey - 32];
}

int32_t KeyCharacter(int32_t keyCode) {
  switch (keyCode) {
    case KeyBackspace:
      return CharBackspace;
    case KeyTab:
      return CharTab;
    case KeyEnter:
      return CharEnter;
    case KeyEscape:
      return CharEscape;
    case KeyDelete:
      return CharDelete;
    default:
      // The codes 33 to 40 are contiguous, so one range test covers them. Left arrow, 37, becomes
      // 65536 + 37 = 65573.
      if ((keyCode >= KeyPageUp && keyCode <= KeyDown) || keyCode == KeyInsert)
        return keyCode + NavigationCharBase;
      return 0;
  }
}

// A held key repeats both its key-down and its character, while a release sends the key-up alone.
// Other actions send nothing.
void DispatchGlfwKey(QzGame* host, int key, int action) {
  int32_t code = TranslateKey(key);
  if (code == 0) return;
  if (action == GLFW_RELEASE) {
    host->DispatchKey(QzEventCodes::EventKeyUp, code);
  } else if (action == GLFW_PRESS || action == GLFW_REPEAT) {
    host->DispatchKey(QzEventCodes::EventKeyDown, code);
    if (int32_t character = KeyCharacter(code)) host->DispatchKey(QzEventCodes::EventCharacter, character);
  }
}

bool IsFullScreenKey(int key, int mods) {
  // Masking lets Alt count even while other modifiers are held.
  bool alt = (mods & GLFW_MOD_ALT) != 0;
  return key == GLFW_KEY_F11 || (alt && (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER));
}

bool StartGlfw() {
  glfwSetErrorCallback(OnGlfwError);
  if (glfwInit()) return true;
  PrintLine("glfwInit failed");
  return false;
}

// A null description is printed as empty text, because adding a null pointer to a std::string is
// undefined.
void OnGlfwError(int error, const char* description) {
  // Put together by hand: a printf here would link its float formatting
  // into the page.
  std::string line = "GLFW Error: err=" + std::to_string(error) + ", msg=" +
                     (description ? description : "") + "\n";
  // fputs prints the text as it stands, so a percent sign in the description is not taken as a
  // format.
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}
