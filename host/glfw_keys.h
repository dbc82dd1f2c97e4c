// GLFW's key numbers as the host's key codes, shared by every host over GLFW.
#pragma once

#include <array>
#include <cstdint>

// GLFW key numbers 32..345 to key codes (0: no code); index = number - 32.
extern const std::array<uint8_t, 314> keyTranslation;
// The key code of a GLFW key number, or 0 when it has none.
int32_t TranslateKey(int32_t glfwKey);
// The character event a key press adds after its key-down, or 0 for none.
int32_t KeyCharacter(int32_t keyCode);
