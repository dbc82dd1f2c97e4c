// What each host's entry file (glfw_entry.cpp on the desktop, web_entry.cpp
// in the browser) gives the one program entry (entry.cpp): the steps of
// start-up that only the platform knows. Private to host/.
#pragma once

#include "host/game_host.h"

// Starts the platform's library, makes the one host (which lives until the
// process ends) and sets what the process needs on this platform (fault
// signals, the character-type locale). When the platform cannot start, it
// has said why and either ends the process or returns null.
QzGame* StartPlatform();
