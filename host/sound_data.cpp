#include "host/glfw_game.h"

void* QzGlfwGame::ReadSoundData(const String& path, int32_t* length, int32_t* channels,
                                int32_t* format, int32_t* hertz) {
  (void)path, (void)length, (void)channels, (void)format, (void)hertz;
  return nullptr;
}
