// Replay files, as the stored replay is read from the high-score files. A
// text that reads must hold a replay no longer than the longest game, with
// steps the recorder could have made, and must write back, through the
// game's own writer, to a text that reads as the same replay and writes the
// same again.
//
// A file's check keeps almost every changed body from reaching the reader of
// the steps, so each input is also read as a body: behind a good header,
// with a check made for it, its first four bytes giving the step count.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "tests/game/support/recorded_replay.h"
#include "tests/support/replay_bytes.h"

namespace {

// The input as a body: a step count (four bytes, little-endian), then the bytes.
std::string AsBody(const uint8_t* data, size_t size) {
  uint32_t steps = 0;
  for (size_t i = 0; i < 4 && i < size; ++i) steps |= static_cast<uint32_t>(data[i]) << (8 * i);
  std::string bytes(reinterpret_cast<const char*>(data) + (size < 4 ? size : 4),
                    size < 4 ? 0 : size - 4);
  return "tumblewick replay " + std::to_string(ReplayFormatVersion) +
         "\ngame 1\nplayer abc\nscore 100\nstart 1 0 3 1 2 3 0 -1\ntyping 0 0 0\ntyped \n" +
         "steps " + std::to_string(steps % (MostReplaySteps + 1)) + " " +
         std::to_string(twtest::ReplayCheck(bytes)) + "\n" + twtest::ReplayBase64Lines(bytes);
}

// The runs with equal neighbours joined, as the writer joins equal steps: a
// file may hold two equal runs in a row, which no recording has.
std::vector<ReplayRun> Joined(const std::vector<ReplayRun>& runs) {
  std::vector<ReplayRun> joined;
  for (const ReplayRun& run : runs) {
    if (!joined.empty() && joined.back().step == run.step) {
      joined.back().repeat += run.repeat;
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

bool Same(const Replay& a, const Replay& b) {
  if (a.gameVersion != b.gameVersion || a.player != b.player || a.score != b.score ||
      !(a.start == b.start) || a.steps != b.steps)
    return false;
  std::vector<ReplayRun> x = Joined(a.runs), y = Joined(b.runs);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].repeat != y[i].repeat || !(x[i].step == y[i].step)) return false;
  return true;
}

// What the recorder could have made, which playback counts on.
bool Plausible(const Replay& r) {
  if (r.steps > MostReplaySteps || r.start.table.size() > static_cast<size_t>(TableEntries)) return false;
  int64_t steps = 0;
  for (const ReplayRun& run : r.runs) {
    if (run.repeat == 0 || run.step.updates.size() > static_cast<size_t>(MostUpdatesPerStep))
      return false;
    for (const ControlFrame& frame : run.step.updates)
      if (frame.chars.size() > static_cast<size_t>(MostCharsPerFrame)) return false;
    steps += run.repeat;
  }
  return steps == r.steps;
}

void Check(const std::string& text) {
  Replay replay;
  std::string why;
  if (!DecodeReplay(text, &replay, &why)) {
    if (why.empty()) std::abort();
    return;
  }
  if (!Plausible(replay)) std::abort();
  std::string again = gametest::RecordedText(replay);
  Replay back;
  if (!DecodeReplay(again, &back, &why) || !Same(back, replay)) std::abort();
  if (gametest::RecordedText(back) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::string(reinterpret_cast<const char*>(data), size));
  Check(AsBody(data, size));
  return 0;
}
