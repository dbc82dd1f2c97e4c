// The browser host over emscripten: the game's one page, one canvas.
//
// Emscripten's GLFW port makes the canvas's WebGL context and delivers keys
// and typed characters; html5.h
// gives the device pixel ratio, visibility, focus and the Gamepad API; the
// page's touches, its name field and its buttons come in through small
// exported entry points (tw_page_*), while the page itself
// (data/web/index.html) does full screen, keeps the browser's defaults from
// the game's keys and wakes the sound; the page's localStorage keeps the
// crash-safe file sets. The page has no file system: its data folder comes
// as one pack (host/data_pack.h) that the page fetched before the program
// started, read in memory for the page's life; every other path opens
// nothing. The
// browser calls one pass of the frame loop per displayed frame
// (emscripten_set_main_loop): the base's pass, with the base's update
// timing, and nothing here waits.
//
// The picture (identity.width x identity.height, what the game draws) is
// shown at the largest whole scale that fits the page's game area (the
// whole viewport, less the safe areas) in device pixels, so it stays sharp
// on high-density screens; the page centres the canvas on black. Everything
// runs on the browser's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/data_pack.h"
#include "host/game_host.h"
#include "host/pads.h"

struct GLFWwindow;

class QzWebGame : public QzGame {
 public:
  GLFWwindow* windowHandle = nullptr;
  int32_t windowWidth = 0, windowHeight = 0;  // the picture's size
  int32_t pictureScale = 1;                   // whole scale the canvas shows it at
  int32_t canvasWidth = 0, canvasHeight = 0;  // the canvas's pixels
  bool pageHidden = false;                    // the tab is not shown
  bool pageBlurred = false;                   // the page does not have focus
  // KeptFrameSerial's answer: raised whenever the canvas may have lost the
  // frame it shows (resized, which clears it; the page shown again).
  int32_t keptFrameSerial = 1;
  // RunAfterFirstFrame's steps while the first frame is not yet on screen.
  std::vector<void (*)()> afterFirstFrame;
  bool firstFramePresented = false;
  bool firstFrameShown = false;  // and its steps have run
  std::vector<int32_t> padIndexes;            // connected pads, in the browser's order
  // The browser tests' step mode (a page that sets twStepMode before the
  // game starts, in a build made with TW_WEB_TESTING): the page's own frames
  // never start, and the clock starts at 0 and moves only as a blocking
  // host's sleep would move it, so every frame is a function of the passes
  // the test asks for, as in the desktop's title-frame test.
  bool stepMode = false;
  double stepClock = 0;
  DataPack dataPack;  // the data folder, over bytes kept until the page goes

  QzWebGame();

  double Seconds() override;
  // Takes the data pack the page fetched and reads its index; false, with
  // *why in a player's words, when there is none or it is not whole.
  bool TakeDataPack(std::string* why);
  String MapPath(const String& path) override;
  // The data folder's files, from the pack and read-only; nothing else.
  std::FILE* OpenMappedFile(const String& path, const String& mode) override;
  bool FileExists(const String& path) override;
  String FileReadProblem(const String& path) override;
  bool MakePrivateFolder(const String& folder, String* why) override;
  String UserDataFolder() override;
  bool FolderWritable(const String& folder) override;
  std::vector<String> LoadFileSet(const QzFileSet& set, bool* complete,
                                  std::vector<QzFileRead>* reads = nullptr) override;
  bool UpdateFileSet(const QzFileSet& set, const QzFileSetChange& change, String* why) override;
  int32_t JoystickCount(bool rescan) override;
  bool ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                    Array<bool> buttons) override;
  int32_t WindowWidth() override;
  int32_t WindowHeight() override;
  void OpenWindow(int32_t width, int32_t height, int32_t flags) override;
  bool CurrentWindowSize(int32_t* width, int32_t* height) override;
  bool FramebufferSize(int32_t* width, int32_t* height) override;
  bool PicturePlacement(HostPicture* placement) override;
  // A WebGL canvas nobody draws on goes on showing its last frame.
  int32_t KeptFrameSerial() override;
  // The browser shows a frame when the animation frame that drew it ends.
  // After the first, the steps waiting for it run in a task of their own,
  // once the browser has painted it.
  void PresentFrame() override;
  void RunAfterFirstFrame(void (*step)()) override;
  void RunGameLoop() override;
  // In step mode, sleeps on the step clock (whole milliseconds, as a
  // blocking host does) until the next update is due; otherwise the base's.
  bool WaitForUpdates() override;

  // Sizes the canvas to the largest whole scale of the picture that fits
  // the page's game area (device pixels).
  void FitCanvas();
  void OfferTextEntry(int32_t x, int32_t y, int32_t width, int32_t height) override;
  bool HasTouchScreen() override;
  // Suspends the game while the tab is hidden or the page has lost focus,
  // and resumes it when both come back.
  void FollowAttention();
};

// The one browser host, the same object as currentHost.
extern QzWebGame* currentWebHost;

// Says a problem in words on the page (and on the console): the page shows
// it in place of the game.
void ShowProblemOnPage(const char* text);
