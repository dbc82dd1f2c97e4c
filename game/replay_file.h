// A recorded game and its file: plain data, no game state.
//
// A recording is the game's state at its start (the generator's state and
// the few values a game carries over from the last one) and then one step per
// frame drawn: the updates that ran since the frame before, each with the
// controls it read, and whether the birds showed in the frame (they keep
// real time, which no update decides). Runs of equal steps are kept once with
// a count, so idle stretches and held keys cost almost nothing.
//
// The file is text, so that it travels in the high-score file set:
//   "tumblewick replay 1"        the format and its version
//   "game <version>"             the game's version that recorded it
//   "player <name>"              the table's name, at most 3 characters
//   "score <points>"             the score the game ended with
//   "start <seed> <tick> <column> <bottom> <middle> <top> <matchCount> <padChoice>"
//   "typing <entering> <kept> <endedScore>"   a name pending from the game before
//   "typed <name>"               its characters so far
//   "steps <count> <check>"      frames, and a 32-bit FNV-1a of the bytes below
//   then the steps' bytes in base64, 76 characters a line.
// The bytes are the table at the start, then runs of steps, all integers
// unsigned LEB128 (scores zigzag-coded):
//   bytes:= entries (nameLength nameBytes score) x entries  run...
//   run  := repeat step
//   step := (updates x 2 + birds) frame x updates
//   frame:= mask [presses of each PressControl whose bit is set] [chars]
// where mask holds the HeldControl bits, then one bit per PressControl with
// presses, then one bit for characters (a count and the codes follow).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/control_frame.h"
#include "game/game_limits.h"

constexpr int32_t ReplayFormatVersion = 1;
// A day of play at 12 updates a second: no recording is longer, so no file
// can make a replay run for longer.
constexpr int64_t MostReplaySteps = 24 * 3600 * 12;
// More than this many updates between two frames is not a frame loop's.
constexpr int32_t MostUpdatesPerStep = 64;
// A typed character queue holds no more.
constexpr int32_t MostCharsPerFrame = 32;
// Far beyond any recording's text (a day of play is well under a megabyte).
constexpr size_t MostReplayTextBytes = 4u << 20;

// An entry of the high-score table as a game started with it.
struct ReplayTableEntry {
  std::string name;  // UTF-8
  int32_t score = 0;
  bool operator==(const ReplayTableEntry& o) const { return name == o.name && score == o.score; }
};
// A table name is never longer than this in bytes (a start's table holds
// at most TableEntries of them).
constexpr size_t MostTableNameBytes = 64;

// What a game starts from besides the empty board and score 0.
struct ReplayStart {
  uint32_t seed = 0;
  int32_t tick = 0;
  int32_t pieceColumn = 3;
  int32_t pieceBottom = 1, pieceMiddle = 1, pieceTop = 1;
  int32_t matchCount = 0;
  int32_t padNameChoice = -1;
  // A name still being typed for the game before.
  bool enteringName = false;
  bool endedScoreKept = false;
  int32_t endedScore = 0;
  std::string typedName;
  // The table the title shows once the game is over, as it was at the start
  // (entries 1..10).
  std::vector<ReplayTableEntry> table;
  bool operator==(const ReplayStart& o) const;
};

struct ReplayStep {
  std::vector<ControlFrame> updates;  // in the order they ran
  bool birds = false;                 // the birds showed in the frame
  bool operator==(const ReplayStep& o) const;
};

struct ReplayRun {
  uint32_t repeat = 0;  // how many times the step ran in a row
  ReplayStep step;
};

struct Replay {
  std::string gameVersion;
  std::string player;  // the name the game entered the table with
  int32_t score = 0;
  ReplayStart start;
  std::vector<ReplayRun> runs;
  int64_t steps = 0;  // the sum of the runs' repeats
};

// The one writer of replay files. It builds a recording's bytes while the
// game runs: each update's controls are encoded as they come and each
// finished step is compared with the last one byte for byte (so equal steps
// in a row become one run), so that once its buffers have grown, recording
// allocates nothing and costs a few comparisons per update.
class ReplayRecorder {
 public:
  void AddUpdate(const ControlFrame& frame);
  int32_t PendingUpdates() const { return pendingUpdates_; }
  // The frame after the updates added since the last step.
  void EndStep(bool birds);
  int64_t Steps() const { return steps_; }
  // The file of the steps so far (not the updates after the last frame)
  // under the header's fields (its runs and step count are not used).
  std::string Text(const Replay& header) const;

 private:
  std::string runs_;      // the finished runs' bytes
  std::string last_;      // the last step's bytes, repeated repeat_ times
  std::string pending_;   // the frames since the last step
  uint32_t repeat_ = 0;
  int32_t pendingUpdates_ = 0;
  int64_t steps_ = 0;
};

// The replay a text holds; false with *why (one short phrase) for a text that
// is not a whole, undamaged replay of this format. Never reads past the text
// nor allocates more than the text's size calls for.
bool DecodeReplay(const std::string& text, Replay* replay, std::string* why);
