// What the devices below the framework may ask about the host's window: its
// size, its framebuffer's size and which GL context is current.
//
// Platform-free, so that the renderer and its surfaces never see the window
// host or GLFW. The window host (glfw_game.h) owns the window and answers
// these questions; with no window (tests without a display, start-up) the
// sizes are zero. All of it runs on the main thread.
#pragma once

#include <cstdint>

// Raised by 1 each time the host creates a window and its GL context; 0
// until the first. A texture made under another value belongs to a context
// that no longer exists.
extern int32_t glContextSerial;

// The window's size in window coordinates; false (and both zero) while the
// host has no window.
bool HostWindowSize(int32_t* width, int32_t* height);
// The window's framebuffer size in pixels; false (and both zero) while the
// host has no window.
bool HostFramebufferSize(int32_t* width, int32_t* height);

// Where the window shows the picture when it does not simply fill it: the
// picture (the size the game draws at) enlarged by a whole scale, each
// picture pixel scale x scale framebuffer pixels, with its top-left corner
// at (left, top) of a framebuffer of frameWidth x frameHeight, black around.
struct HostPicture {
  int32_t width = 0, height = 0;
  int32_t scale = 1;
  int32_t left = 0, top = 0;
  int32_t frameWidth = 0, frameHeight = 0;
  // Only the picture's rectangle of this frame reaches the screen (full
  // screen, once the black around it is there): nothing around it needs
  // drawing.
  bool pictureOnly = false;
};
// False when the picture fills the window one to one (scale 1 in a window,
// and while there is no window): the renderer then draws straight to it.
bool HostPicturePlacement(HostPicture* placement);
