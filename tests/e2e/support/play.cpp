#include "tests/e2e/support/play.h"

#include <chrono>
#include <cmath>

namespace e2e {

PieceView FindLonePiece(const BoardReader& reader, const Screenshot& shot) {
  PieceView view;
  auto board = reader.Read(shot);
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 13; ++r) {
      int kind = board[static_cast<size_t>(c)][static_cast<size_t>(r)];
      if (kind > 0) {
        view.column = c;
        view.bottomRow = r;
        view.kinds.push_back(kind);
      }
    }
  return view;
}

bool NameEntryShowing(GameRun& game) {
  int most = 0, least = 1 << 30;
  for (int i = 0; i < 10; ++i) {
    int ink = InkCount(game.Shot(), ScoreLabelBox());
    most = std::max(most, ink);
    least = std::min(least, ink);
    SleepSeconds(0.09);
  }
  return most > 20 && least < most / 4;
}

int ScoreDigits(const Screenshot& shot, int glyphWidth) {
  auto span = InkSpan(shot, ScoreValueBox());
  if (span.first < 0 || glyphWidth <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(span.second - span.first + 1) / glyphWidth + 0.25));
}

bool PlayUntilGameOver(GameRun& game, bool spread, double maxSeconds, const fs::path& midGameShot) {
  auto start = std::chrono::steady_clock::now();
  const char* sides[] = {"Left", "Right", "Left", "Right", nullptr, "Left", "Right"};
  const double pushes[] = {0.35, 0.35, 0.12, 0.12, 0, 0.2, 0.2};
  game.KeyDown("Down");
  bool over = false;
  for (int turn = 0; !over; ++turn) {
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > maxSeconds || !game.Running()) break;
    if (spread && sides[turn % 7]) game.Hold(sides[turn % 7], pushes[turn % 7]);
    SleepSeconds(0.6);
    if (turn == 10 && !midGameShot.empty()) game.Shot().SavePng(midGameShot);
    if (turn % 3 == 2) {
      game.KeyUp("Down");
      over = NameEntryShowing(game);
      if (!over) game.KeyDown("Down");
    }
  }
  game.KeyUp("Down");
  return over;
}

}  // namespace e2e
