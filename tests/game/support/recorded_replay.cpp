/*
 * Builds replays as counted runs, then writes them by feeding a ReplayRecorder one step at a time:
 * the step's updates first, then EndStep with its birds.
 */
#include "tests/game/support/recorded_replay.h"

namespace gametest {

void AddRun(Replay& replay, const ReplayStep& step, uint32_t repeat) {
  replay.runs.push_back(ReplayRun{repeat, step});
  replay.steps += repeat;
}

std::string RecordedText(const Replay& replay) {
  ReplayRecorder recorder;
  for (const ReplayRun& run : replay.runs) {
    for (uint32_t i = 0; i < run.repeat; ++i) {
      for (const ControlFrame& frame : run.step.updates) recorder.AddUpdate(frame);
      recorder.EndStep(run.step.birds);
    }
  }
  return recorder.Text(replay);
}

}  // namespace gametest
