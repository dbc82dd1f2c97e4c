// The floor for the program's figures: a bare GLFW + OpenGL + OpenAL program
// that opens the same 240 x 480 window, opens the sound device, and does
// nothing else but clear and present a frame at the game's 12 frames a second.
#include <AL/al.h>
#include <AL/alc.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <thread>

int main() {
  if (!glfwInit()) {
    std::puts("glfwInit failed");
    return 1;
  }
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(240, 480, "Floor v1.0", nullptr, nullptr);
  if (!window) return 1;
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  if (mode) glfwSetWindowPos(window, (mode->width - 240) / 2, (mode->height - 480) / 2);
  glfwShowWindow(window);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  ALCdevice* device = alcOpenDevice(nullptr);
  ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
  if (context) alcMakeContextCurrent(context);
  while (!glfwWindowShouldClose(window)) {
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(83));
    glfwPollEvents();
  }
  if (context) alcDestroyContext(context);
  if (device) alcCloseDevice(device);
  glfwTerminate();
  return 0;
}
