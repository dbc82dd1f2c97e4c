// The game's state and the random generator.
#include "game/game_state.h"

GameState gameState;
bool replayShowing = false;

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
  uint32_t& seed = gameState.RandomSeed;
  seed = seed * 1664525u + 1013904223u;
  return static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
}

float RandomRange(float low, float high) {
  return Float32(low + Float32((high - low) * RandomUnit()));
}

float RandomScaled(float x) { return Float32(x * RandomUnit()); }
