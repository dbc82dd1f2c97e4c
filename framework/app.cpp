// [SECTION] Globals
// [SECTION] The application object
// [SECTION] Delegate: start, suspend and resume
// [SECTION] Delegate: update and render
// [SECTION] Delegate: events
// [SECTION] Display modes, update rate and clock
#include "framework/app.h"

#include "framework/containers.h"
#include "framework/drawing.h"
#include "framework/font.h"
#include "framework/sound.h"
#include "host/entry.h"
#include "runtime/errors.h"

// ---- [SECTION] Globals

GlobalRef<c_App> appInstance;
GlobalRef<c_GameDelegate> gameDelegate;
QzGame* gameHost = nullptr;
int32_t deviceWidth = 0;
int32_t deviceHeight = 0;
GlobalArray<c_DisplayMode*> displayModeList;
GlobalRef<c_DisplayMode> desktopModeInfo;
int32_t updateHertzSetting = 0;

void InitFrameworkGlobals() {
  appInstance = nullptr;
  gameDelegate = nullptr;
  gameHost = currentHost;
  deviceWidth = 0;
  deviceHeight = 0;
  inputDevice = nullptr;
  displayModeList = Array<c_DisplayMode*>();
  desktopModeInfo = nullptr;
  updateHertzSetting = 0;
  InitDrawingGlobals();
  InitSoundGlobals();
}

namespace {

void (*gameGlobalsInit)() = nullptr;

void InitAllGlobals() {
  InitFrameworkGlobals();
  gameGlobalsInit();
}

}  // namespace

int RunGameProgram(const GameIdentity& identity, void (*initGameGlobals)(),
                   void (*createApplication)()) {
  gameGlobalsInit = initGameGlobals;
  return KelvaranMain(identity, InitAllGlobals, createApplication);
}

// ---- [SECTION] The application object

c_App::c_App() {
  if (appInstance) RaiseError("App has already been created");
  appInstance = this;
  gameDelegate = GcNew<c_GameDelegate>();
  gameHost->AttachDelegate(gameDelegate);
}

// ---- [SECTION] Delegate: start, suspend and resume

void c_GameDelegate::TraceRefs() {
  QzGameDelegate::TraceRefs();
  graphics.Trace();
  audio.Trace();
  input.Trace();
}

// The devices come up in a fixed order: the default font needs the graphics
// device, and the application sees all of them from OnAppCreate on.
void c_GameDelegate::HandleStart() {
  graphics = GcNew<gxtkGraphics>();
  InstallGraphicsDevice(graphics);
  SetDrawFont(nullptr);
  audio = GcNew<gxtkAudio>();
  InstallAudioDevice(audio);
  input = GcNew<c_InputDevice>();
  InstallInputDevice(input);
  RefreshDeviceSize();
  BuildDisplayModeList();
  appInstance->OnAppCreate();
}

void c_GameDelegate::HandleSuspend() { audio->SuspendAll(); }

bool AppSuspended() { return gameHost && gameHost->IsSuspended(); }

// A game that holds its sounds (its pause) keeps them held across focus.
void c_GameDelegate::HandleResume() {
  if (!SoundsHeld()) audio->ResumeAll();
}

// ---- [SECTION] Delegate: update and render

// Hits and characters are seen by exactly one update: joystick buttons join
// them before the application reads, and all are cleared after.
void c_GameDelegate::HandleUpdate() {
  RefreshDeviceSize();
  input->PollJoypads();
  appInstance->OnAppUpdate();
  input->ClearHits();
}

void c_GameDelegate::HandleRender() {
  RefreshDeviceSize();
  int32_t mode = graphics->StartFrame();
  if (mode == 0) {
    appInstance->OnAppRender();
  } else {
    ResetDrawState();
    if (mode != 2) appInstance->OnAppRender();
    renderDevice = nullptr;
  }
  graphics->FinishFrame();
}

// ---- [SECTION] Delegate: events

// Close and back end the process on every key-down, held or not, after the
// input state has taken the event and the application has had its say.
// Nothing further is delivered.
void c_GameDelegate::HandleKey(int32_t event, int32_t code) {
  input->ApplyKeyEvent(event, code);
  if (event != c_QzGameEvent::EventKeyDown || (code != KeyCodeClose && code != KeyCodeBack)) return;
  if (appInstance) appInstance->OnAppClose();
  RaiseError(String());
}

void c_GameDelegate::HandleMouse(int32_t event, int32_t data, float x, float y, float z) {
  input->ApplyMouseEvent(event, data, x, y, z);
}

void c_GameDelegate::HandleTouch(int32_t event, int32_t data, float x, float y) {
  input->ApplyTouchEvent(event, data, x, y);
}

void c_GameDelegate::HandleMotion(int32_t event, int32_t data, float x, float y, float z) {
  input->ApplyMotionEvent(event, data, x, y, z);
}

void c_GameDelegate::HandleDiscardGraphics() { graphics->ReleaseGraphics(); }

// ---- [SECTION] Display modes, update rate and clock

void RefreshDeviceSize() {
  deviceWidth = gameHost->WindowWidth();
  deviceHeight = gameHost->WindowHeight();
}

void BuildDisplayModeList() {
  Array<QzDisplayMode*> modes = gameHost->ListDisplayModes();
  // Monitors list one size at several depths; the first occurrence wins.
  c_IntMap2<c_DisplayMode>* seen = GcNew<c_IntMap2<c_DisplayMode>>();
  c_Stack<c_DisplayMode>* kept = GcNew<c_Stack<c_DisplayMode>>();
  for (int32_t i = 0; i < modes.Length(); ++i) {
    QzDisplayMode* mode = modes[i];
    if (!mode) continue;
    int32_t key = static_cast<int32_t>((static_cast<uint32_t>(mode->width) << 16) |
                                       static_cast<uint32_t>(mode->height));
    if (seen->HasKey(key)) continue;
    c_DisplayMode* entry = GcNew<c_DisplayMode>(mode->width, mode->height);
    seen->SetEntry(key, entry);
    kept->PushItem(entry);
  }
  displayModeList = kept->CopyToArray();
  QzDisplayMode* desktop = gameHost->DesktopDisplayMode();
  desktopModeInfo = desktop ? GcNew<c_DisplayMode>(desktop->width, desktop->height)
                            : GcNew<c_DisplayMode>(deviceWidth, deviceHeight);
}

void ChangeUpdateRate(int32_t hertz) {
  updateHertzSetting = hertz;
  gameHost->SetUpdateHertz(hertz);
}

int32_t AppMillis() { return gameHost->ElapsedMillis(); }
