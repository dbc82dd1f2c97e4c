// The process entry: turns a bare process into a running game.
//
// KelvaranMain runs the start-up steps once, in a fixed order that the rest
// of the program relies on: GLFW error callback, GLFW, the one host
// (currentHost, currentGlfwHost) with the game's identity, fault-signal
// handlers, the character-type
// locale, the collector, then the guarded block (initGlobals, the globals
// queued as roots, createApplication), the frame loop, GLFW termination.
// initGlobals gives every framework global its initial value and sets up the
// game's state; createApplication makes the application object, which
// attaches the delegate to the host. Returns the process exit status (0);
// fatal ends exit the process from inside. Either way the shutdown steps run
// (runtime/errors.h): the audio device, open files, the window and GLFW close.
#pragma once

#include "host/game_host.h"

int KelvaranMain(const QzGameIdentity& identity, void (*initGlobals)(), void (*createApplication)());

