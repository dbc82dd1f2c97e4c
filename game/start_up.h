// The game's start-up: what the program's entry runs once as the game's
// global initialisation.
#pragma once

// Sets every variable of the game's state (game_state.h) and of its
// controls to its start-up value, seeds the generator with 1234 and reads
// the two score files whole from where the table is kept (a file that
// cannot be opened gives an empty text). Run once by the program entry
// after the framework's globals and before the application object is made.
void InitGameState();
