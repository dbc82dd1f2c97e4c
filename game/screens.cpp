// The game's drawing: blocks, board, grid, birds, score line, title overlay.
#include "game/screens.h"

#include <cstddef>

#include "framework/app.h"
#include "framework/drawing.h"
#include "framework/font.h"
#include "framework/input.h"
#include "framework/sound.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/high_scores.h"

namespace {

// Phase frames: kinds 1..KindCount are frames 0..5, their shimmer frames
// 6..11.

// Blinking texts and the blocks' second phase show in 3 of every 7 updates.
bool BlinkOn() { return gameState.tick > 3; }

// The flock: two groups of four birds, drifting right by 2 pixels per tick.
struct BirdPlace {
  float x, y;
};
constexpr BirdPlace Flock[8] = {{128, 32}, {136, 32}, {136, 40}, {120, 40},
                                 {160, 32}, {168, 32}, {168, 40}, {152, 40}};

// Birds are away for the first 6 seconds of each 12-second cycle.
constexpr int32_t BirdsAwayMillis = 6000;
constexpr int32_t BirdCycleMillis = 12000;

String TableRow(int32_t entry) {
  String number = String::FromInt(entry);
  if (entry < 10) number = String("0") + number;
  return number + String(":") + gameState.tableNames[entry] + String(" ") +
         String::FromInt(gameState.tableScores[entry]);
}

}  // namespace

void DrawBlock(int32_t kind, int32_t column, int32_t row) {
  if (kind < 1 || kind > KindCount) return;
  int32_t frame = kind - 1 + (BlinkOn() ? KindCount : 0);
  DrawImageAt(gameState.imgBlocks, static_cast<float>(CellSize * column),
              static_cast<float>(CellSize * row), frame);
}

void DrawBoard() {
  for (int32_t r = 0; r < BoardRows; ++r)
    for (int32_t c = 0; c < BoardColumns; ++c) DrawBlock(gameState.board[c][r], c, r);
}

// The birds keep the game's clock, so a pause holds them where they are.
bool BirdsDue() {
  bool shown = gameState.birdClock + BirdsAwayMillis < PlayMillis() &&
               gameState.birdClock + BirdCycleMillis - 1 >= PlayMillis();
  if (gameState.birdClock + BirdCycleMillis < PlayMillis()) gameState.birdClock = PlayMillis();
  return shown;
}

void DrawBirds(bool shown) {
  if (!shown) return;
  for (const BirdPlace& bird : Flock)
    DrawImageAt(gameState.imgBirds, bird.x + 2 * gameState.tick, bird.y, gameState.tick);
}

void DrawGrid() {
  const float width = CellSize * BoardColumns, height = CellSize * BoardRows;
  for (int32_t o = 0; o <= 208; o += 16) {
    SetDrawColor(static_cast<float>(255 - o), static_cast<float>(o), 255.0f);
    DrawLineSegment(0, static_cast<float>(2 * o), width, static_cast<float>(2 * o));
  }
  for (int32_t x = 0; x <= static_cast<int32_t>(width); x += CellSize)
    DrawLineSegment(static_cast<float>(x), 0, static_cast<float>(x), height);
}

void DrawScoreLine() {
  if (!gameState.enteringName || BlinkOn()) {
    String name = gameState.playerName;
    // The character a pad is choosing shows after the name as it changes.
    if (gameState.padNameChoice >= 0 && name.UnitCount() < NameLength)
      name = name + String::FromUnit(NameAlphabet[gameState.padNameChoice]);
    DrawTextAt(String("score ") + name, 4, 424, 0, 0);
  }
  DrawTextAt(String::FromInt(gameState.score), 4, 444, 0, 0);
}

namespace {

// A black rectangle drawn as one-pixel rows, so text reads over any blocks.
void FillBlack(float left, float top, float right, float height) {
  SetDrawColor(0.0f, 0.0f, 0.0f);
  for (float y = 0; y < height; ++y) DrawLineSegment(left, top + y + 0.5f, right, top + y + 0.5f);
  SetDrawColor(255.0f, 255.0f, 255.0f);
}

// The help card's lines: every key and pad button the game reads, or on a
// touch screen its gestures and the page's buttons. At most 18 glyphs of 12
// pixels, so each keeps a margin inside the card's frame.
constexpr const char* KeyHelpLines[] = {
    "       help",
    "space  start/cycle",
    "left/right  move",
    "down   drop",
    "esc/pause  pause",
    "m      sound",
    "ctrl +/-  size",
    "f11/alt+enter full",
    "f1     help",
    "a-z 0-9 !  name",
    "bksp/del  delete",
    "enter  take name",
    "pad",
    "a/b    cycle",
    "d-pad/stick  move",
    "up/down  letter",
    "a/right  take it",
    "b/left  delete",
    "start  start/pause",
    "back   help",
    "any key: close",
};
constexpr const char* TouchHelpLines[] = {
    "       help",
    "tap    start/cycle",
    "drag   move",
    "drag down  drop",
    "",
    "after a game, tap",
    "type your name",
    "for the keyboard",
    "",
    "buttons beside",
    "the game:",
    "pause, sound,",
    "help, full screen",
    "",
    "tap: close",
};

template <size_t N>
constexpr int32_t LineCount(const char* const (&)[N]) {
  return static_cast<int32_t>(N);
}

}  // namespace

void DrawPauseSign() {
  FillBlack(52, 196, 140, 24);
  DrawTextAt(String("paused"), 60, 200, 0, 0);
}

void DrawHelpCard() {
  bool touch = TouchScreen();
  const char* const* lines = touch ? TouchHelpLines : KeyHelpLines;
  int32_t count = touch ? LineCount(TouchHelpLines) : LineCount(KeyHelpLines);
  constexpr float Left = -16, Right = 216, Top = 16, LineHeight = 19, Margin = 8;
  float bottom = Top + LineHeight * static_cast<float>(count) + 2 * Margin - 4;
  FillBlack(Left, Top, Right, bottom - Top);
  // A frame in the grid's light blue sets the card apart from the board.
  SetDrawColor(47.0f, 208.0f, 255.0f);
  DrawLineSegment(Left, Top + 0.5f, Right, Top + 0.5f);
  DrawLineSegment(Left, bottom - 0.5f, Right, bottom - 0.5f);
  DrawLineSegment(Left + 0.5f, Top, Left + 0.5f, bottom);
  DrawLineSegment(Right - 0.5f, Top, Right - 0.5f, bottom);
  SetDrawColor(255.0f, 255.0f, 255.0f);
  for (int32_t i = 0; i < count; ++i)
    DrawTextAt(String(lines[i]), Left + Margin, Top + Margin + LineHeight * static_cast<float>(i), 0, 0);
}

void DrawReplaySign(const String& name, int32_t points) {
  // Below the board, right of the score line (at most "score " and four
  // characters): the one place where it hides no play.
  constexpr float Right = 216, Top = 424, LineHeight = 20, GlyphWidth = 12;
  String who = name + String(" ") + String::FromInt(points);
  float whoWidth = GlyphWidth * static_cast<float>(who.UnitCount());
  FillBlack(Right - 6 * GlyphWidth, Top, Right, 18);
  FillBlack(Right - whoWidth, Top + LineHeight, Right, 18);
  DrawTextAt(String("replay"), Right - 6 * GlyphWidth, Top, 0, 0);
  DrawTextAt(who, Right - whoWidth, Top + LineHeight, 0, 0);
}

void DrawSoundOffMark() { DrawTextAt(String("sound off"), 108, 444, 0, 0); }

namespace {
// The table's colour for one frame, drawn from the generator (blue, green,
// then red); an undrawn frame draws it too, so the generator stays in step.
struct Colour {
  float red, green, blue;
};
Colour TitleColour() {
  float blue = RandomUnit() * 255.0f;
  float green = RandomUnit() * 255.0f;
  float red = RandomUnit() * 255.0f;
  return {red, green, blue};
}
}  // namespace

void TitleColourDraws() { TitleColour(); }

void DrawTitleOverlay() {
  DrawTextAt(String("Tumble"), 14, 16, 0, 0);
  DrawTextAt(String("  wick"), 12, 32, 0, 0);
  Colour colour = TitleColour();
  SetDrawColor(colour.red, colour.green, colour.blue);
  for (int32_t entry = 1; entry <= TableEntries; ++entry)
    DrawTextAt(TableRow(entry), 0, 100 + 20 * (entry - 1), 0, 0);
  SetDrawColor(255.0f, 255.0f, 255.0f);
  // Between the table and the start prompt, the one free line of the title
  // screen, steady while the score line blinks for the name.
  if (gameState.enteringName) DrawTextAt(String("type your name"), 12, 300, 0, 0);
  if (BlinkOn()) {
    DrawTextAt(String("PRESS SPACE"), -2, 320, 0, 0);
    DrawTextAt(String(" TO START"), -2, 336, 0, 0);
  }
  // Steady, so that a player cannot miss it between blinks.
  if (scoresUnsaved) DrawTextAt(String("SCORES NOT SAVED"), -2, 376, 0, 0);
}
