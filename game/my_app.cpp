// The game's handlers: asset loading, the per-update controls and the
// per-frame order of work.
#include "game/my_app.h"

#include "framework/drawing.h"
#include "framework/font.h"
#include "framework/image.h"
#include "framework/input.h"
#include "framework/sound.h"
#include "game/controls.h"
#include "game/game_state.h"
#include "game/high_scores.h"
#include "game/matching.h"
#include "game/playback.h"
#include "game/playfield.h"
#include "game/replay.h"
#include "game/screens.h"
#include "game/touch.h"

namespace {

constexpr int32_t UpdatesPerSecond = 12;
constexpr int32_t LastTick = 6;

// The drawing relies on all three images: without one the first frame would
// draw from nothing, so the program ends at once and names the file.
c_Image* RequireImage(c_Image* image, const char* fileName) {
  if (image == nullptr) RaiseError(String("Unable to load image: ") + String(fileName));
  return image;
}

void LoadAssets() {
  imgBlocks = RequireImage(
      LoadImageGrid(String("tmk_pixbloxis2.png"), 32, 32, 12, defaultImageFlags),
      "tmk_pixbloxis2.png");
  imgBirds = RequireImage(LoadImageGrid(String("birds.png"), 8, 8, 7, defaultImageFlags),
                          "birds.png");
  imgBackground =
      RequireImage(LoadImageStrip(String("back.png"), 1, defaultImageFlags), "back.png");
  gameFont = LoadFontStrip(String("tilemarkfont.png"), 32, 92, false);
  sndMatch = LoadSoundFile(String("summ.wav"));
  sndLand = LoadSoundFile(String("put.wav"));
  sndCycle = LoadSoundFile(String("remix.wav"));
  sndGameOver = LoadSoundFile(String("gameover.wav"));
  sndBonus = LoadSoundFile(String("bonus.wav"));
}

// One update of the game from the controls it reads: the live ones, or a
// replay's.
void UpdateGame(const ControlFrame& c) {
  RecordUpdate(c);
  if (ReadHelpCard(c)) return;
  if (ReadPauseAndSoundSwitch(c)) return;
  tick += 1;
  if (tick > LastTick) tick = 0;
  bool started = false;
  if (!inTitle) {
    ReadPlayControls(c);
  } else if (StartPressed(c)) {
    StartGame();
    started = true;
  }
  if (enteringName) {
    bool endedGamesName = inTitle;
    ReadNameEntry(c);
    // The recording of a game ends once its name is taken.
    if (endedGamesName && !enteringName) FinishRecording();
  }
  // A game's recording starts from everything its first update did.
  if (started) BeginRecording();
}

// One frame of the game; the birds' showing comes from the game's clock or
// from a replay.
void RenderGame(bool birdsShown) {
  TranslateDraw(BoardOffsetX, BoardOffsetY);
  // A paused game changes nothing: the board is only drawn.
  if (!paused) MatchAndSettle();
  ClearScreen(0, 0, 0);
  DrawImageAt(imgBackground, 0, 0, 0);
  DrawBirds(birdsShown);
  DrawGrid();
  SetDrawColor(255.0f, 255.0f, 255.0f);
  DrawBoard();
  if (tick == 0 && !inTitle && !paused) FallStep();
  DrawBlock(pieceBottom, pieceColumn, pieceRow);
  DrawBlock(pieceMiddle, pieceColumn, pieceRow - 1);
  DrawBlock(pieceTop, pieceColumn, pieceRow - 2);
  DrawScoreLine();
  if (!SoundSwitchedOn()) DrawSoundOffMark();
  if (inTitle) DrawTitleOverlay();
  if (helpShown) {
    DrawHelpCard();
  } else if (paused) {
    DrawPauseSign();
  }
}

// A frame of the replay being played: its step's updates, then its frame.
// False once it is over.
bool RenderReplayStep() {
  const ReplayStep* step = NextPlaybackStep();
  if (step == nullptr) return false;
  for (const ControlFrame& c : step->updates) UpdateGame(c);
  RenderGame(step->birds);
  if (PlaybackIsAttract()) {
    const Replay& shown = PlaybackReplay();
    DrawReplaySign(String::FromUtf8(shown.player), shown.score);
  }
  return true;
}

}  // namespace

void StartGame() {
  KeepEndedScore();
  SetRecordingAside(endedScoreKept);
  inTitle = false;
  pieceRow = 0;
  score = 0;
  board = c_Array2D::CreateGrid(GridColumns, GridRows);
}

int32_t c_MyApp::OnAppCreate() {
  ChangeUpdateRate(UpdatesPerSecond);
  NewPiece();
  LoadAssets();
  SetDrawFont(gameFont);
  ParseSavedScores();
  return 0;
}

int32_t c_MyApp::OnAppUpdate() {
  ControlFrame live = SampleControls();
  // A touch that comes down under the help card, the pause or a replay only
  // closes it, ends it, or does nothing.
  ReadTouch(live, helpShown || paused || PlaybackRunning());
  if (PlaybackRunning()) {
    // Any key, button or click ends a replay and does nothing else.
    if (live.AnyInput()) StopPlayback();
    return 0;
  }
  UpdateGame(live);
  FollowNameField();
  if (AttractDue(live)) StartPlayback(StoredReplay(), true);
  return 0;
}

int32_t c_MyApp::OnAppRender() {
  if (PlaybackRunning()) {
    if (RenderReplayStep()) return 0;
    StopPlayback();
  }
  bool birds = BirdsDue();
  RecordFrame(birds);
  RenderGame(birds);
  return 0;
}

int32_t c_MyApp::OnAppClose() {
  StopPlayback();
  AcceptNameOnClose();
  return 0;
}
