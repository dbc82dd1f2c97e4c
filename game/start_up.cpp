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
  board = c_Array2D::CreateGrid(GridColumns, GridRows);
  pieceColumn = 3;
  pieceRow = -1;
  pieceTop = pieceMiddle = pieceBottom = 1;
  score = 0;
  tick = 0;
  inTitle = true;
  enteringName = false;
  playerName = String();
  matchCount = 0;
  birdClock = 0;
  endedScoreKept = false;
  endedScore = 0;
  ResetPlayback();
  ResetRecordings();
  InitControls();
  tableNames = Array<String>::NewArray(HiddenSlot + 1);
  tableScores = Array<int32_t>::NewArray(HiddenSlot + 1);
  imgBlocks = nullptr;
  imgBirds = nullptr;
  imgBackground = nullptr;
  gameFont = nullptr;
  sndMatch = nullptr;
  sndLand = nullptr;
  sndCycle = nullptr;
  sndGameOver = nullptr;
  sndBonus = nullptr;
  RandomSeed = 1234;
  LoadSavedScoreTexts();
}
