// Playing a replay in place of the game's own state, and the attract mode's
// wait on the title screen.
#include "game/playback.h"

#include "game/controls.h"
#include "game/game_state.h"
#include "game/replay.h"

namespace {

// A held frame after the replay's last, so that its end can be seen.
constexpr int32_t HoldFrames = 24;

struct Playback {
  bool attract = false;
  Replay replay;  // the one being shown (a copy: a save may replace the stored one)
  size_t run = 0;
  uint32_t repeat = 0;
  int32_t held = 0;
  ReplayStep hold;
  GameState player;  // the player's state, given back when the replay ends
};
Playback playback;

int32_t idleUpdates = 0;

}  // namespace

// ---- [SECTION] Playback

void StartPlayback(const Replay& replay, bool attract) {
  if (replayShowing) StopPlayback();
  playback.player = gameState;
  gameState = ReplayStartState(replay.start, playback.player);
  HoldSoundsForPause();
  playback.replay = replay;
  playback.attract = attract;
  playback.run = 0;
  playback.repeat = 0;
  playback.held = 0;
  replayShowing = true;
}

bool PlaybackRunning() { return replayShowing; }

bool PlaybackIsAttract() { return replayShowing && playback.attract; }

const Replay& PlaybackReplay() { return playback.replay; }

const ReplayStep* NextPlaybackStep() {
  if (!replayShowing) return nullptr;
  const std::vector<ReplayRun>& runs = playback.replay.runs;
  if (playback.run < runs.size()) {
    const ReplayRun& run = runs[playback.run];
    if (++playback.repeat >= run.repeat) {
      playback.repeat = 0;
      playback.run += 1;
    }
    playback.hold.birds = run.step.birds;
    return &run.step;
  }
  if (playback.held >= HoldFrames) return nullptr;
  playback.held += 1;
  return &playback.hold;
}

const ReplayStep* PeekPlaybackStep() {
  if (!replayShowing || playback.run >= playback.replay.runs.size()) return nullptr;
  return &playback.replay.runs[playback.run].step;
}

void StopPlayback() {
  if (!replayShowing) return;
  gameState = playback.player;
  HoldSoundsForPause();
  playback = Playback();
  replayShowing = false;
  idleUpdates = 0;
}

void ResetPlayback() {
  playback = Playback();
  replayShowing = false;
  idleUpdates = 0;
}

// ---- [SECTION] Attract mode

bool AttractDue(const ControlFrame& live) {
  if (!gameState.inTitle || gameState.enteringName || gameState.controls.paused ||
      gameState.controls.helpShown || live.AnyInput() || !HasStoredReplay() || replayShowing) {
    idleUpdates = 0;
    return false;
  }
  if (++idleUpdates < AttractIdleUpdates) return false;
  idleUpdates = 0;
  return true;
}
