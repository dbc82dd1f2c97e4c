// The window the tests open, as the program opens it: the game's own
// identity (its title, the picture's size), which the program hands its host.
#pragma once

#include <cstdint>

#include "game/identity.h"

constexpr int32_t DefaultWindowWidth = TumblewickIdentity.width;
constexpr int32_t DefaultWindowHeight = TumblewickIdentity.height;
