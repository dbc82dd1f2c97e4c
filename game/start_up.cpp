// The game's start-up state: every module's variables at their start-up
// values, the generator seeded, the saved scores read. Its own module, so
// that the game's state stays a leaf the other modules read and write.
#include "game/start_up.h"

#include "game/controls.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/playback.h"
#include "game/playfield.h"
#include "game/replay.h"

void InitGameState() {
  ResetPlayback();
  // Every field at the value GameState declares, the assets among them none.
  gameState = GameState();
  gameState.board = c_Array2D::CreateGrid(GridColumns, GridRows);
  gameState.tableNames = Array<String>::NewArray(HiddenSlot + 1);
  gameState.tableScores = Array<int32_t>::NewArray(HiddenSlot + 1);
  ResetRecordings();
  InitControls();
  gameState.RandomSeed = 1234;
  LoadSavedScoreTexts();
}
