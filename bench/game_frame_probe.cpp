// The game itself with per-frame timing: the program's own start-up, with a
// host that times each update and render handler and each collector step in
// the main thread's CPU time (run with LP_NUM_THREADS=0, so that Mesa
// rasterises on this thread and the render time includes it).
//
//   game_frame_probe PLAY_FRAMES
//
// Only frames while a game is being played count (not the title or name
// entry). After PLAY_FRAMES renders in play it prints, on standard output,
//   update_us P50 P99 MAX
//   render_us P50 P99 MAX
//   step_us P50 P99 MAX
// (handler times exclude the collector step that follows them; steps are
// those of every event during play) and ends the process.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "framework/app.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "game/identity.h"
#include "game/my_app.h"
#include "host/glfw_game.h"
#include "runtime/gc.h"

namespace {

double ThreadCpuMicros() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void PrintFigures(const char* name, std::vector<double> v) {
  if (v.empty()) {
    std::printf("%s nan nan nan\n", name);
    return;
  }
  std::sort(v.begin(), v.end());
  auto at = [&](double p) { return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))]; };
  std::printf("%s %.1f %.1f %.1f\n", name, at(0.50), at(0.99), v.back());
}

class ProbeHost : public QzKelvaranGame {
 public:
  explicit ProbeHost(size_t playFrames) : playFrames_(playFrames) {}

  void CollectAfterEvent() override {
    const double start = ThreadCpuMicros();
    QzKelvaranGame::CollectAfterEvent();
    lastStep_ = ThreadCpuMicros() - start;
    if (!gameState.inTitle) steps_.push_back(lastStep_);
  }
  void DispatchUpdate() override { Timed(updates_, [this] { QzKelvaranGame::DispatchUpdate(); }); }
  void DispatchRender() override {
    Timed(renders_, [this] { QzKelvaranGame::DispatchRender(); });
    if (renders_.size() >= playFrames_) {
      PrintFigures("update_us", updates_);
      PrintFigures("render_us", renders_);
      PrintFigures("step_us", steps_);
      std::fflush(stdout);
      std::_Exit(0);
    }
  }

 private:
  template <class Call>
  void Timed(std::vector<double>& into, Call call) {
    const bool playing = !gameState.inTitle;
    lastStep_ = 0;
    const double start = ThreadCpuMicros();
    call();
    if (playing) into.push_back(ThreadCpuMicros() - start - lastStep_);
  }

  size_t playFrames_;
  double lastStep_ = 0;
  std::vector<double> updates_, renders_, steps_;
};

}  // namespace

// The start-up of the program's entry, with the probing host.
int main(int argc, char** argv) {
  const size_t playFrames = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 360;
  if (!glfwInit()) return 1;
  ProbeHost* host = new ProbeHost(playFrames);
  host->identity = TumblewickIdentity;
  GcInit();
  InitFrameworkGlobals();
  InitGameState();
  GcEnqueueGlobals();
  GcNew<c_MyApp>();
  host->RunGameLoop();
  glfwTerminate();
  return 0;
}
