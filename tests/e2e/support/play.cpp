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

namespace {
// The prompt's white text is far more than this many pixels when lit.
constexpr int kPromptLit = 40;
constexpr int kMaxShots = 150;  // about 15 s of watching
}  // namespace

bool NameEntryShowing(GameRun& game) {
  int labelLit = -1, labelDark = -1;
  for (int i = 0; i < kMaxShots && (labelLit < 0 || labelDark < 0); ++i) {
    Screenshot shot = game.Shot();
    int label = InkCount(shot, ScoreLabelBox());
    (WhiteCount(shot, PromptBox()) > kPromptLit ? labelLit : labelDark) = label;
    if (i >= 12 && labelLit < 0) return false;  // over a blink without a prompt: playing
    SleepSeconds(0.09);
  }
  return labelLit > 20 && labelDark < labelLit / 4;
}

std::vector<Screenshot> WatchTitle(GameRun& game) {
  std::vector<Screenshot> shots;
  int changes = 0;
  bool wasLit = false;
  for (int i = 0; i < kMaxShots && (changes < 4 || shots.size() < 14); ++i) {
    shots.push_back(game.Shot());
    bool lit = WhiteCount(shots.back(), PromptBox()) > kPromptLit;
    if (i > 0 && lit != wasLit) ++changes;
    wasLit = lit;
    SleepSeconds(0.09);
  }
  return shots;
}

int GlyphsSpanned(std::pair<int, int> span, int glyphWidth) {
  if (span.first < 0 || glyphWidth <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(span.second - span.first + 1) / glyphWidth + 0.25));
}

int ScoreDigits(const Screenshot& shot, int glyphWidth) {
  return GlyphsSpanned(InkSpan(shot, ScoreValueBox()), glyphWidth);
}

bool NameKey(GameRun& game, const std::string& keysym, int length, int glyphWidth) {
  game.Key(keysym);
  // "score" alone is five glyphs; the space after it shows once a name follows.
  int expect = length == 0 ? 5 : 6 + length;
  return WaitUntil([&] { return GlyphsSpanned(InkSpan(game.Shot(), ScoreLabelBox()), glyphWidth) == expect; });
}

bool TypeName(GameRun& game, const std::string& name, int glyphWidth) {
  for (size_t i = 0; i < name.size(); ++i)
    if (!NameKey(game, std::string(1, name[i]), static_cast<int>(i + 1), glyphWidth)) return false;
  return true;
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
