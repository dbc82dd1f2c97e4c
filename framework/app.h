// The application lifecycle: c_App (the game's base class), the delegate that
// connects it to the host, display modes, the framework's globals with their
// initial values, and the program entry a game calls from main.
//
// Creating the one c_App registers it (appInstance) and attaches a fresh
// c_GameDelegate to the host. The host then reaches the framework only
// through the delegate's ten handlers: HandleStart creates the devices and
// calls OnAppCreate; each update polls joysticks, runs OnAppUpdate and clears
// hits; each render frames OnAppRender between StartFrame and FinishFrame.
// A key-down of close (432) or back (416) calls OnAppClose, then ends the
// process with status 0.
//
// Every framework global holding a collected reference is a GlobalRef or
// GlobalArray (a collector root). gameHost is the plain native host.
#pragma once

#include <cstdint>

#include "audio/audio.h"
#include "framework/input.h"
#include "graphics/graphics.h"
#include "host/game_host.h"
#include "runtime/array.h"
#include "runtime/gc.h"

// The game's base class; the three callbacks do nothing here and their
// results are not read.
class c_App : public Object {
 public:
  // Registers this object as the one application; a second one is fatal
  // ("App has already been created").
  c_App();
  virtual int32_t OnAppCreate() { return 0; }
  virtual int32_t OnAppUpdate() { return 0; }
  virtual int32_t OnAppRender() { return 0; }
  // The window is being closed (or back pressed): the last chance to keep
  // what the player has done before the process ends. Input of the current
  // update (hits, typed characters) is still readable.
  virtual int32_t OnAppClose() { return 0; }
};

class c_DisplayMode : public Object {
 public:
  int32_t width = 0;
  int32_t height = 0;

  c_DisplayMode() {}
  c_DisplayMode(int32_t w, int32_t h) : width(w), height(h) {}
};

// The framework's side of the host. The devices are null until HandleStart
// and never change afterwards.
class c_GameDelegate : public QzGameDelegate {
 public:
  Ref<gxtkGraphics> graphics;
  Ref<gxtkAudio> audio;
  Ref<c_InputDevice> input;

  void TraceRefs() override;

  void HandleStart() override;
  void HandleSuspend() override;
  void HandleResume() override;
  void HandleUpdate() override;
  void HandleRender() override;
  void HandleKey(int32_t event, int32_t code) override;
  void HandleMouse(int32_t event, int32_t data, float x, float y, float z) override;
  void HandleTouch(int32_t event, int32_t data, float x, float y) override;
  void HandleMotion(int32_t event, int32_t data, float x, float y, float z) override;
  void HandleDiscardGraphics() override;
};

// Whether the host holds the game (the window lost focus, the page is
// hidden): no updates run, and frames may still be drawn.
bool AppSuspended();

extern GlobalRef<c_App> appInstance;
extern GlobalRef<c_GameDelegate> gameDelegate;
// The host as the framework and the game reach it (the same object as the
// host's currentHost): framework code calls the host through this name only.
extern QzGame* gameHost;
extern int32_t deviceWidth;
extern int32_t deviceHeight;
extern GlobalArray<c_DisplayMode*> displayModeList;
extern GlobalRef<c_DisplayMode> desktopModeInfo;
extern int32_t updateHertzSetting;

// Gives every framework global its initial value (gameHost = currentHost,
// no application, no devices, empty mode list) and runs the drawing and
// sound modules' own initialisation. Called once at start-up, after the host
// exists and before the application is created.
void InitFrameworkGlobals();

// What a game tells its host about itself (the window's title, the
// picture's size, its per-user folder's name), under the framework's name.
using GameIdentity = QzGameIdentity;

// The whole program for a game: the host's start-up (host/entry.h) for the
// game's identity, with the framework's globals and then the game's own
// (initGameGlobals) as the global initialisation, createApplication to make
// the one c_App, then the frame loop. Returns the exit status (0); fatal
// ends exit from inside.
int RunGameProgram(const GameIdentity& identity, void (*initGameGlobals)(),
                   void (*createApplication)());

// Caches the window size in deviceWidth and deviceHeight.
void RefreshDeviceSize();
// The host's modes, one per size, in the host's order, and the desktop mode
// (the window size when the host knows none).
void BuildDisplayModeList();
// Sets the update rate (updates per second; 0: one per frame-loop pass).
void ChangeUpdateRate(int32_t hertz);
// Milliseconds on the host's clock.
int32_t AppMillis();
