// The game's application object and its three handlers.
//
// c_MyApp is the program's one c_App: made once at start-up, it registers
// itself with the framework, which then calls OnAppCreate once, OnAppUpdate
// at 12 updates a second and OnAppRender once per frame. It adds no fields:
// all of the game's state lives in game_state.h.
//
// States, from the flags inTitle and enteringName: Title (true, false),
// Playing (false, false), Game over with name entry (true, true) and Playing
// while a name is pending (false, true). Space on the title starts a game;
// a piece landing above row 2 ends it; enter with a full name saves it.
#pragma once

#include <cstdint>

#include "framework/app.h"

class c_MyApp : public c_App {
 public:
  c_MyApp() {}
  // Update rate 12, the first piece, the assets (a missing block, bird or
  // background image is fatal and named), the font, the saved table.
  int32_t OnAppCreate() override;
  // The tick, the controls (or the start of a game), name entry.
  int32_t OnAppUpdate() override;
  // Matching, the board, the fall step, the piece, the score, the overlay.
  int32_t OnAppRender() override;
  // A complete name being typed is saved before the window closes.
  int32_t OnAppClose() override;
};

// Starts a game from the title: an empty board, score 0, the waiting piece at
// row 0. The piece's column and kinds, matchCount and a pending name carry
// over.
void StartGame();
