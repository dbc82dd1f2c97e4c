// What a player notices, read off the screen and the speakers: where text is
// drawn, whether a blinking line is showing, and whether a given sound effect
// is in the recording.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/support/player.h"

namespace e2e {

// The game draws everything translated by (20, 8); cells are 32 x 32.
constexpr int OriginX = 20, OriginY = 8, CellSize = 32;

// A box in window pixels.
struct Box {
  int x, y, width, height;
};

// Columns [first, last] holding pixels brighter than `threshold` (any
// channel) inside the box, or {-1, -1} when there are none.
std::pair<int, int> InkSpan(const Screenshot& shot, Box box, int threshold = 96);
// Number of pixels inside the box brighter than the threshold.
int InkCount(const Screenshot& shot, Box box, int threshold = 96);

// Pixels inside the box that are pure white (blinking white text).
int WhiteCount(const Screenshot& shot, Box box);
// Columns where pixels take three or more colours across the shots: text
// drawn in a colour that flickers from frame to frame, whatever the colours.
std::pair<int, int> FlickerSpan(const std::vector<Screenshot>& shots, Box box);

// Boxes of what the game draws (window pixels).
Box ScoreLabelBox();   // "score " + name, at (4, 424)
Box ScoreValueBox();   // the score, at (4, 444)
Box TitleNameBox();    // "Tumblewick", two lines from (12, 16)
Box TableRowBox(int row);  // high-score row 1..10
Box PromptBox();       // "PRESS SPACE" / " TO START"
Box CellBox(int column, int row);

// Width in pixels of one glyph of the game's font (from its picture).
int GameGlyphWidth(const fs::path& dataDir);

// A sound effect, resampled to the recording's rate.
struct Clip {
  std::vector<float> samples;
  bool Load(const fs::path& wav, int hertz);
};
// Best normalised correlation of the clip with the recording between two
// times (seconds); near 1 when the clip is there alone, near 0 when absent.
double ClipPresence(const Recording& recording, const Clip& clip, double from, double to);

}  // namespace e2e

namespace e2e {

// Reads the playfield off a screenshot by comparing each cell with the
// background picture and the block frames (both animation phases): 0 for an
// empty cell, 1..6 for a block kind, -1 when the cell matches nothing (a bird
// flying over it, say).
class BoardReader {
 public:
  bool Load(const fs::path& dataDir);
  int Cell(const Screenshot& shot, int column, int row) const;
  // kinds[column][row] for the 6 x 13 playfield.
  std::vector<std::vector<int>> Read(const Screenshot& shot) const;

 private:
  // Mean absolute difference between the cell and a candidate picture.
  double Distance(const Screenshot& shot, int column, int row, int frame) const;
  std::vector<uint8_t> background_;  // RGBA
  int backgroundWidth_ = 0, backgroundHeight_ = 0;
  std::vector<uint8_t> blocks_;  // RGBA
  int blocksWidth_ = 0, blocksHeight_ = 0;
};

}  // namespace e2e
