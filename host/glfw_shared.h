// What every host over GLFW shares (the desktop's 3.3 and the browser's
// port): its start, its key numbers as the host's key codes, a key event
// delivered to the game, the full-screen key, and the error callback.
#pragma once

#include <array>
#include <cstdint>

class QzGame;

// GLFW key numbers 32..345 to key codes (0: no code); index = number - 32.
extern const std::array<uint8_t, 314> keyTranslation;
// The key code of a GLFW key number, or 0 when it has none.
int32_t TranslateKey(int32_t glfwKey);
// The character event a key press adds after its key-down, or 0 for none.
int32_t KeyCharacter(int32_t keyCode);
// Delivers one GLFW key event (press, repeat or release) of a key that is
// not the window's own: key-down (with the character a press adds) or
// key-up under the host's key code; keys without a code are dropped.
void DispatchGlfwKey(QzGame* host, int key, int action);
// Whether the key (pressed with the modifier bits mods) asks for full
// screen: F11, or Alt with either Enter. The window's own key, never the
// game's (Alt+Enter is not an enter).
bool IsFullScreenKey(int key, int mods);
// Installs the error callback (first, so that initialisation's own errors
// show) and initialises GLFW; on failure says "glfwInit failed" and returns
// false.
bool StartGlfw();
// The GLFW error callback: one "GLFW Error: err=%i, msg=%s" line on standard
// output, flushed. Never changes the control flow.
void OnGlfwError(int error, const char* description);
