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

// The drawing relies on all three images: without one the first frame would
// draw from nothing, so the program ends at once and names the file.
c_Image* RequireImage(c_Image* image, const char* fileName) {
  if (image == nullptr) RaiseError(String("Unable to load image: ") + String(fileName));
  return image;
}

void LoadAssets() {
  gameState.imgBlocks =
      RequireImage(LoadImageGrid(String("tmk_pixbloxis2.png"), 32, 32, 12, defaultImageFlags),
                   "tmk_pixbloxis2.png");
  gameState.imgBirds =
      RequireImage(LoadImageGrid(String("birds.png"), 8, 8, 7, defaultImageFlags), "birds.png");
  gameState.imgBackground =
      RequireImage(LoadImageStrip(String("back.png"), 1, defaultImageFlags), "back.png");
  gameState.gameFont = LoadFontStrip(String("tilemarkfont.png"), 32, 92, false);
  gameState.sndMatch = LoadSoundFile(String("summ.wav"));
  gameState.sndLand = LoadSoundFile(String("put.wav"));
  gameState.sndCycle = LoadSoundFile(String("remix.wav"));
  gameState.sndGameOver = LoadSoundFile(String("gameover.wav"));
  gameState.sndBonus = LoadSoundFile(String("bonus.wav"));
}

// One update of the game from the controls it reads: the live ones, or a
// replay's.
void UpdateGame(const ControlFrame& c) {
  RecordUpdate(c);
  if (ReadHelpCard(c)) return;
  if (ReadPauseAndSoundSwitch(c)) return;
  gameState.tick += 1;
  if (gameState.tick > LastTick) gameState.tick = 0;
  bool started = false;
  if (!gameState.inTitle) {
    ReadPlayControls(c);
  } else if (StartPressed(c)) {
    StartGame();
    started = true;
  }
  if (gameState.enteringName) {
    bool endedGamesName = gameState.inTitle;
    ReadNameEntry(c);
    // The recording of a game ends once its name is taken.
    if (endedGamesName && !gameState.enteringName) FinishRecording();
  }
  // A game's recording starts from everything its first update did.
  if (started) BeginRecording();
}

// One frame of the game; the birds' showing comes from the game's clock or
// from a replay. Without drawing (draw false) the frame still makes every
// change it makes to the game's state, in the same order: matching, the
// fall step and the title's colour draws from the generator.
void RenderGame(bool birdsShown, bool draw = true) {
  if (draw) TranslateDraw(BoardOffsetX, BoardOffsetY);
  // A paused game changes nothing: the board is only drawn.
  if (!gameState.controls.paused) MatchAndSettle();
  if (draw) {
    ClearScreen(0, 0, 0);
    DrawImageAt(gameState.imgBackground, 0, 0, 0);
    DrawBirds(birdsShown);
    DrawGrid();
    SetDrawColor(255.0f, 255.0f, 255.0f);
    DrawBoard();
  }
  if (gameState.tick == 0 && !gameState.inTitle && !gameState.controls.paused) FallStep();
  if (!draw) {
    if (gameState.inTitle) TitleColourDraws();
    return;
  }
  DrawBlock(gameState.pieceBottom, gameState.pieceColumn, gameState.pieceRow);
  DrawBlock(gameState.pieceMiddle, gameState.pieceColumn, gameState.pieceRow - 1);
  DrawBlock(gameState.pieceTop, gameState.pieceColumn, gameState.pieceRow - 2);
  DrawScoreLine();
  if (!SoundSwitchedOn() && !PlaybackIsAttract()) DrawSoundOffMark();
  if (gameState.inTitle) DrawTitleOverlay();
  if (gameState.controls.helpShown) {
    DrawHelpCard();
  } else if (gameState.controls.paused || (AppSuspended() && !gameState.inTitle)) {
    // A game held while the player is away says so, as its pause does (the
    // title, which has nothing to hold, keeps its table in view).
    DrawPauseSign();
  }
}

// A recorded step: its updates, then its frame.
void RunReplayStep(const ReplayStep& step, bool draw) {
  for (const ControlFrame& c : step.updates) UpdateGame(c);
  RenderGame(step.birds, draw);
}

// The game waits on the player: nothing on the board changes until a key.
bool GameHeld() {
  return gameState.controls.paused || gameState.controls.helpShown ||
         (gameState.inTitle && gameState.enteringName);
}

bool StepHasInput(const ReplayStep& step) {
  for (const ControlFrame& c : step.updates)
    if (c.AnyInput()) return true;
  return false;
}

// The attract mode shows a held stretch (a pause, the help card, the wait
// for a name) for a second, then runs the rest of it unseen: every update
// and frame of it still runs, so the game follows the recording exactly,
// and the next step with input is drawn as it was.
constexpr int32_t BriefHoldFrames = 12;
// A minute of recording a frame at most, so that no frame stalls.
constexpr int32_t MostUnseenStepsPerFrame = 720;
int32_t heldFrames = 0;

void PassHeldStretch() {
  for (int32_t unseen = 0; unseen < MostUnseenStepsPerFrame && GameHeld(); ++unseen) {
    const ReplayStep* next = PeekPlaybackStep();
    if (next == nullptr || StepHasInput(*next)) return;
    RunReplayStep(*NextPlaybackStep(), false);
  }
}

// A frame of the replay being played: its step's updates, then its frame.
// False once it is over.
bool RenderReplayStep() {
  const ReplayStep* step = NextPlaybackStep();
  if (step == nullptr) return false;
  RunReplayStep(*step, true);
  if (!PlaybackIsAttract()) return true;
  const Replay& shown = PlaybackReplay();
  DrawReplaySign(String::FromUtf8(shown.player), shown.score);
  heldFrames = GameHeld() && !StepHasInput(*step) ? heldFrames + 1 : 0;
  if (heldFrames >= BriefHoldFrames) PassHeldStretch();
  return true;
}

// Plays the stored replay through once, unseen and unheard, and tells the
// replay what its game reached (a replay whose file names another player
// or score is then refused). The game's own state is given back.
void CheckStoredReplay() {
  if (!HasStoredReplay() || StoredReplayChecked()) return;
  bool soundOn = SoundSwitchedOn();
  SwitchSoundOn(false);
  StartPlayback(StoredReplay(), false);
  while (PeekPlaybackStep() != nullptr) RunReplayStep(*NextPlaybackStep(), false);
  ReplayOutcome reached;
  reached.name = gameState.playerName;
  reached.score = gameState.score;
  reached.nameAccepted = !gameState.enteringName;
  StopPlayback();
  SwitchSoundOn(soundOn);
  CheckedStoredReplay(reached);
}

}  // namespace

void StartGame() {
  KeepEndedScore();
  SetRecordingAside(gameState.endedScoreKept);
  gameState.inTitle = false;
  gameState.pieceRow = 0;
  gameState.score = 0;
  gameState.board = c_Array2D::CreateGrid(GridColumns, GridRows);
}

int32_t c_MyApp::OnAppCreate() {
  ChangeUpdateRate(UpdatesPerSecond);
  NewPiece();
  LoadAssets();
  SetDrawFont(gameState.gameFont);
  ParseSavedScores();
  CheckStoredReplay();
  return 0;
}

int32_t c_MyApp::OnAppUpdate() {
  ControlFrame live = SampleControls();
  // A touch that comes down under the help card, the pause or a replay only
  // closes it, ends it, or does nothing.
  ReadTouch(live, gameState.controls.helpShown || gameState.controls.paused || PlaybackRunning());
  if (PlaybackRunning()) {
    // Any key, button or click ends a replay and does nothing else.
    if (live.AnyInput()) StopPlayback();
    return 0;
  }
  UpdateGame(live);
  FollowNameField();
  if (!AttractDue(live)) return 0;
  // A replay saved since the start (this copy's, or another's) is checked
  // before it is first shown.
  CheckStoredReplay();
  if (HasStoredReplay()) StartPlayback(StoredReplay(), true);
  heldFrames = 0;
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
