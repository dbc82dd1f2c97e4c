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
#include "game/playfield.h"
#include "game/screens.h"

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

}  // namespace

void StartGame() {
  KeepEndedScore();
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
  if (ReadHelpCard()) return 0;
  if (ReadPauseAndSoundSwitch()) return 0;
  tick += 1;
  if (tick > LastTick) tick = 0;
  if (!inTitle) {
    ReadPlayControls();
  } else if (StartPressed()) {
    StartGame();
  }
  if (enteringName) ReadNameEntry();
  return 0;
}

int32_t c_MyApp::OnAppRender() {
  TranslateDraw(BoardOffsetX, BoardOffsetY);
  // A paused game changes nothing: the board is only drawn.
  if (!paused) MatchAndSettle();
  ClearScreen(0, 0, 0);
  DrawImageAt(imgBackground, 0, 0, 0);
  DrawBirds();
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
  return 0;
}

int32_t c_MyApp::OnAppClose() {
  AcceptNameOnClose();
  return 0;
}
