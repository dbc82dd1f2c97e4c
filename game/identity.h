// What Tumblewick tells its host about itself: the window's title (with the
// project's version, from the build), the size of the picture it draws, and
// its folder among the player's data folders. The one place these are
// written; the program's entry hands them down to the host.
#pragma once

#include "framework/app.h"

#ifndef TW_VERSION
#error "TW_VERSION, the project's version, comes from the build"
#endif

// The project's version: what the title shows and what a replay file is
// recorded under (a replay of another version is not shown).
constexpr const char TumblewickVersion[] = TW_VERSION;

constexpr GameIdentity TumblewickIdentity{"Tumblewick v" TW_VERSION, 240, 480, "tumblewick"};
