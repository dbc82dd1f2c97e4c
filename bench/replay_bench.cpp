// What recording a game costs: the game's update handler in play, with the
// recorder on and with it off, side by side in one run, and the bytes a
// recording takes per minute of play. bench/run_replay_bench.sh prints the
// cost as a share of the update.
//
//   Handler/recording:0|1  one update of a game in play: the game's update
//                          handler (the controls read from the input device,
//                          the moves, the recorder's share of the update) and
//                          the recorder's share of the frame that follows;
//                          the player taps a key every few updates and holds
//                          another now and then, as in a game.
//   Event/recording:0|1    the same as the whole update event the host
//                          delivers: the joysticks polled, the handler, the
//                          hits cleared and the collector's step after it.
//   Bytes/minute           a recording of ten minutes of that play, encoded
//                          as its file; counters: bytes per minute.
//
// The game runs on a windowless host (no drawing: the update is measured
// alone, and the recorder's frame step is called as the render calls it).
#include <benchmark/benchmark.h>

#include <string>

#include "framework/app.h"
#include "framework/input.h"
#include "game/game_state.h"
#include "game/my_app.h"
#include "game/replay.h"
#include "game/start_up.h"
#include "runtime/gc.h"
#include "tests/support/host/fake_platform.h"

namespace {

constexpr int32_t UpdatesPerMinute = 12 * 60;

void StartGameOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  twtest::HeadlessHost();
  GcInit();
  GcEnqueueGlobals();
  InitFrameworkGlobals();
  InitGameState();
  GcNew<c_MyApp>();
  InstallInputDevice(GcNew<c_InputDevice>());
}

void Key(int32_t code, bool down) {
  inputDevice->ApplyKeyEvent(down ? c_QzGameEvent::EventKeyDown : c_QzGameEvent::EventKeyUp, code);
}

// The game's update handler, then the recorder's step of the frame.
void Update() {
  appInstance->OnAppUpdate();
  inputDevice->ClearHits();
  RecordFrame(false);
}

// The whole update event as the host delivers it: the joysticks polled, the
// handler, the hits cleared, the collector's step after the event; then the
// recorder's step of the frame.
void UpdateEvent() {
  inputDevice->PollJoypads();
  appInstance->OnAppUpdate();
  inputDevice->ClearHits();
  GcCollectStep();
  RecordFrame(false);
}

// A new game in play, recorded from its start.
void NewGame() {
  InitGameState();
  Key(KeySpace, true);
  Update();
  Key(KeySpace, false);
}

// The player's hands at update n: a tap every 5 updates (left, right or a
// cycle), the drop key held for 4 of every 40.
void Hands(int64_t n) {
  static const int32_t taps[] = {KeyLeft, KeyRight, KeySpace};
  if (n % 5 == 0) {
    int32_t key = taps[(n / 5) % 3];
    Key(key, true);
    Key(key, false);
  }
  if (n % 40 == 0) Key(KeyDown, true);
  if (n % 40 == 4) Key(KeyDown, false);
}

template <void (*Step)()>
void BM_Update(benchmark::State& state) {
  StartGameOnce();
  bool recording = state.range(0) != 0;
  int64_t n = 0;
  for (auto _ : state) {
    // A fresh game every ten minutes, so no recording reaches its limit.
    if (n % (10 * UpdatesPerMinute) == 0) {
      state.PauseTiming();
      NewGame();
      if (!recording) FinishRecording();
      state.ResumeTiming();
    }
    Hands(n++);
    Step();
  }
  benchmark::DoNotOptimize(gameState.score);
}
BENCHMARK_TEMPLATE(BM_Update, Update)->Name("Handler")->ArgName("recording")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Update, UpdateEvent)->Name("Event")->ArgName("recording")->Arg(0)->Arg(1);

void BM_BytesPerMinute(benchmark::State& state) {
  StartGameOnce();
  size_t bytes = 0;
  for (auto _ : state) {
    NewGame();
    for (int64_t n = 0; n < 10 * UpdatesPerMinute; ++n) {
      Hands(n);
      Update();
    }
    bytes = RecordedReplayText(false, String("abc"), 100).size();
  }
  state.counters["bytes_per_minute"] = static_cast<double>(bytes) / 10;
}
BENCHMARK(BM_BytesPerMinute)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
