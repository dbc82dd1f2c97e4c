#include "tests/e2e/support/play.h"

#include <algorithm>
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
constexpr int PromptLit = 40;
constexpr int MaxShots = 150;  // about 15 s of watching
}  // namespace

bool NameEntryShowing(GameRun& game) {
  int labelLit = -1, labelDark = -1;
  for (int i = 0; i < MaxShots && (labelLit < 0 || labelDark < 0); ++i) {
    Screenshot shot = game.Shot();
    int label = InkCount(shot, ScoreLabelBox());
    (WhiteCount(shot, PromptBox()) > PromptLit ? labelLit : labelDark) = label;
    if (i >= 12 && labelLit < 0) return false;  // over a blink without a prompt: playing
    SleepSeconds(0.09);
  }
  return labelLit > 20 && labelDark < labelLit / 4;
}

std::vector<Screenshot> WatchTitle(GameRun& game) {
  std::vector<Screenshot> shots;
  int changes = 0;
  bool wasLit = false;
  for (int i = 0; i < MaxShots && (changes < 4 || shots.size() < 14); ++i) {
    shots.push_back(game.Shot());
    bool lit = WhiteCount(shots.back(), PromptBox()) > PromptLit;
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

PieceView FindFallingPiece(const std::vector<std::vector<int>>& board) {
  PieceView found;
  for (int c = 0; c < 6; ++c) {
    const std::vector<int>& cells = board[static_cast<size_t>(c)];
    int r = 12;
    while (r >= 0 && cells[static_cast<size_t>(r)] > 0) --r;  // the landed stack
    if (r >= 0 && cells[static_cast<size_t>(r)] < 0) return {};
    PieceView piece;
    for (int above = r - 1; above >= 0; --above) {
      int kind = cells[static_cast<size_t>(above)];
      if (kind < 0) return {};
      if (kind == 0) {
        if (!piece.kinds.empty()) break;
        continue;
      }
      if (piece.kinds.empty()) piece.bottomRow = above;
      piece.kinds.insert(piece.kinds.begin(), kind);
      piece.column = c;
    }
    if (piece.column >= 0) found = piece;
  }
  return found;
}

namespace {

// Waits for the next piece to show all three blocks in the air.
PieceView WaitForFallingPiece(GameRun& game, const BoardReader& reader, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until && game.Running()) {
    PieceView piece = FindFallingPiece(reader.Read(game.Shot()));
    if (piece.kinds.size() == 3) return piece;
    SleepSeconds(0.05);
  }
  return {};
}

// Cycles (space) until `kind` is the bottom block; the piece moves down by
// one block each time, the bottom one wrapping to the top.
bool CycleToBottom(GameRun& game, const BoardReader& reader, PieceView& piece, int kind) {
  for (int tries = 0; tries < 6; ++tries) {
    if (piece.kinds.size() == 3 && piece.kinds[2] == kind) return true;
    game.Key("space");
    SleepSeconds(0.15);
    piece = WaitForFallingPiece(game, reader, 2);
  }
  return false;
}

// Holds left or right an update at a time until the piece is in the column.
bool MoveTo(GameRun& game, const BoardReader& reader, PieceView& piece, int column) {
  for (int tries = 0; tries < 20 && piece.column >= 0; ++tries) {
    if (piece.column == column) return true;
    game.Hold(piece.column > column ? "Left" : "Right", 0.09);
    piece = WaitForFallingPiece(game, reader, 2);
  }
  return false;
}

// Holds the down arrow until the piece has landed.
void DropPiece(GameRun& game, const BoardReader& reader, const PieceView& piece) {
  game.KeyDown("Down");
  for (int i = 0; i < 60; ++i) {
    PieceView now = FindFallingPiece(reader.Read(game.Shot()));
    if (now.column != piece.column || now.bottomRow < piece.bottomRow) break;
    SleepSeconds(0.02);
  }
  game.KeyUp("Down");
}

}  // namespace

bool PlayScoredGame(GameRun& game, const BoardReader& reader, double maxSeconds) {
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  game.Key("space");
  const int runColumns[] = {0, 1, 2}, parking[] = {5, 4};
  int kind = -1, laid = 0, parked = 0;
  while (laid < 3 && elapsed() < maxSeconds && parked < 8) {
    PieceView piece = WaitForFallingPiece(game, reader, 10);
    if (piece.kinds.size() != 3) return false;
    if (kind < 0) kind = piece.kinds[2];
    bool fits = std::find(piece.kinds.begin(), piece.kinds.end(), kind) != piece.kinds.end();
    if (fits && !CycleToBottom(game, reader, piece, kind)) continue;
    int column = fits ? runColumns[laid] : parking[parked++ % 2];
    if (!MoveTo(game, reader, piece, column)) continue;
    DropPiece(game, reader, piece);
    if (fits) ++laid;
  }
  // Without a run (no piece of the kind came before the parking columns
  // filled, or a slowed program used up the time) the game is still played
  // to its end: the caller reads the score and plays another round.
  return PlayUntilGameOver(game, false, std::max(10.0, maxSeconds - elapsed()));
}

}  // namespace e2e
