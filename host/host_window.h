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
