// The game's state variables, their start-up values and the random generator.
#include "game/game_state.h"

GlobalArray<Array<int32_t>> board;
int32_t pieceColumn = 3;
int32_t pieceRow = -1;
int32_t pieceTop = 1, pieceMiddle = 1, pieceBottom = 1;

int32_t score = 0;
int32_t tick = 0;
bool inTitle = true;
bool enteringName = false;
String playerName;
int32_t padNameChoice = -1;
int32_t matchCount = 0;
int32_t birdClock = 0;
bool endedScoreKept = false;
int32_t endedScore = 0;

GlobalArray<String> tableNames;
GlobalArray<int32_t> tableScores;
String savedNamesText;
String savedScoresText;
String savedReplayText;
bool replayShowing = false;

GlobalRef<c_Image> imgBlocks, imgBirds, imgBackground;
GlobalRef<c_Font> gameFont;
GlobalRef<c_Sound> sndMatch, sndLand, sndCycle, sndGameOver, sndBonus;

uint32_t RandomSeed = 0;

namespace {

// Forces a value through a 32-bit float store, so that builds whose float
// arithmetic runs in wider registers (x87 on 32-bit x86) round exactly as the
// 64-bit build does and draw the same pieces.
float Float32(float value) {
  volatile float stored = value;
  return stored;
}

}  // namespace

float RandomUnit() {
  RandomSeed = RandomSeed * 1664525u + 1013904223u;
  return static_cast<float>(RandomSeed >> 8) * (1.0f / 16777216.0f);
}

float RandomRange(float low, float high) {
  return Float32(low + Float32((high - low) * RandomUnit()));
}

float RandomScaled(float x) { return Float32(x * RandomUnit()); }
