// Replays that tests and the replay fuzzer make, written by the game's own
// writer (ReplayRecorder), so that what they read back is what the game
// writes.
#pragma once

#include <cstdint>
#include <string>

#include "game/replay_file.h"

namespace gametest {

// Adds a run of `repeat` equal steps after the replay's last run (merged
// with nothing: two equal runs in a row stay two, as no recording has them).
void AddRun(Replay& replay, const ReplayStep& step, uint32_t repeat = 1);
// The file the game writes for the replay: each run's steps, one by one,
// through a ReplayRecorder, under the replay's header fields.
std::string RecordedText(const Replay& replay);

}  // namespace gametest
