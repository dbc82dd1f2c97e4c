// The process entry: turns a bare process into a running game.
//
// KelvaranMain runs the start-up steps once, in a fixed order that the rest
// of the program relies on: the platform (StartPlatform: the host's library,
// the one host in currentHost with the process-wide settings it needs), the
// game's identity, the collector, then the guarded block (initGlobals, the
// globals queued as roots, createApplication), the frame loop, and the
// shutdown steps. initGlobals gives every framework global its initial
// value and sets up the game's state; createApplication makes the
// application object, which attaches the delegate to the host. Returns the
// process exit status: 0, or -1 when the platform could not start and its
// host lets the entry return; fatal ends exit the process from inside.
// Either way the shutdown steps run (runtime/errors.h): the audio device,
// open files, the window and the host's library close.
#pragma once

#include "host/game_host.h"

int KelvaranMain(const QzGameIdentity& identity, void (*initGlobals)(), void (*createApplication)());
