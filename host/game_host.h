// The game host as the layers above see it: QzGame, the one list of what a
// host provides, with its delegate interface and the records it hands over.
//
// A host provides, all as QzGame's virtual operations below: the run state
// and the event entry points (the same for every host), the clock, files
// (whole files, text, the crash-safe file sets, folders), the window's
// questions for the devices (sizes, the picture's placement) and the
// presentation of a rendered frame, joysticks, display modes, the shell, and
// the frame loop's entry. The desktop host (QzGlfwGame) is one
// implementation; another host overrides the same list and adds nothing the
// layers above call. The frame loop's update timing is the base's own, so
// every host paces updates alike.
//
// Exactly one host exists per process. It is a plain native object (not
// collected) that lives until the process ends; construction stores it in
// currentHost. The host owns the run state (started, suspended, update rate)
// and reaches the framework only through its delegate's ten handlers, called
// from the ten Dispatch* entry points. Each entry point checks the run state,
// forwards inside a catch for ThrowableObject, then runs one collector step
// (CollectAfterEvent), so collection never interrupts framework code.
//
// The base class answers every platform question with 0, false, null or the
// empty array; its file operations work on any file system with byte paths
// (stdio, and the POSIX file sets of file_ops.h). All operations are virtual
// and call each other virtually, so overrides apply.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/input_codes.h"
#include "runtime/array.h"
#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// The framework's side of the host: ten handlers, in this order. A collected
// object; the host keeps it alive by marking it at every collector step.
class QzGameDelegate : public Object {
 public:
  virtual void HandleStart() {}
  virtual void HandleSuspend() {}
  virtual void HandleResume() {}
  virtual void HandleUpdate() {}
  virtual void HandleRender() {}
  virtual void HandleKey(int32_t event, int32_t key) { (void)event, (void)key; }
  virtual void HandleMouse(int32_t event, int32_t data, float x, float y, float z) {
    (void)event, (void)data, (void)x, (void)y, (void)z;
  }
  virtual void HandleTouch(int32_t event, int32_t data, float x, float y) {
    (void)event, (void)data, (void)x, (void)y;
  }
  virtual void HandleMotion(int32_t event, int32_t data, float x, float y, float z) {
    (void)event, (void)data, (void)x, (void)y, (void)z;
  }
  virtual void HandleDiscardGraphics() {}
};

// One display mode. The desktop host fills width and height only; the other
// three fields are always 0 and nothing reads them.
class QzDisplayMode : public Object {
 public:
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;
  int32_t depth = 0;
  int32_t hertz = 0;

  QzDisplayMode() {}
  QzDisplayMode(int32_t w, int32_t h) : width(w), height(h) {}
};

// What the game tells its host about itself, handed down from the program's
// entry: the window's title, the picture's size (what the game draws) and
// the name of its folder among the user's data folders.
struct QzGameIdentity {
  const char* title = "";
  int32_t width = 0, height = 0;
  const char* userFolderName = "";
};

// A few files in one folder that are replaced together (file_ops.h gives the
// protocol): the folder through the path scheme, ending in "/", the files'
// names, and the name of the set's lock and commit marker.
struct QzFileSet {
  String folder;
  std::vector<String> names;
  String setName;
  // Files from this index on joined the set later: a set saved before they
  // did is still complete without them (they read as the empty text).
  size_t optionalFrom = static_cast<size_t>(-1);
};
// Gets the set's current texts and whether all its files were there; returns
// whether it changed the texts (which must keep their count).
using QzFileSetChange = std::function<bool(std::vector<String>& texts, bool complete)>;
// What reading one file of a set found: whether something is at its name,
// and why it could not be read when it is there but was not read (a folder,
// no permission); empty when it was read or is not there.
struct QzFileRead {
  bool there = false;
  String problem;
};

// Raised by 1 each time the host creates a window and its GL context; 0
// until the first. A texture made under another value belongs to a context
// that no longer exists.
extern int32_t glContextSerial;

// Where the window shows the picture when it does not simply fill it: the
// picture (the size the game draws at) enlarged by a whole scale, each
// picture pixel scale x scale framebuffer pixels, with its top-left corner
// at (left, top) of a framebuffer of frameWidth x frameHeight, black around.
struct HostPicture {
  int32_t width = 0, height = 0;
  int32_t scale = 1;
  int32_t left = 0, top = 0;
  int32_t frameWidth = 0, frameHeight = 0;
  // Only the picture's rectangle of this frame reaches the screen (full
  // screen, once the black around it is there): nothing around it needs
  // drawing.
  bool pictureOnly = false;
};

class QzGame;
// The one host, set while it is constructed and never changed afterwards.
// Which name to use depends on the layer: the host itself and the devices
// (graphics/, audio/) use currentHost; the framework and, through it, the
// game use the framework's gameHost (framework/app.h); only the window host
// uses currentGlfwHost (glfw_game.h), for what the base class does not offer.
extern QzGame* currentHost;

class QzGame {
 public:
  // Not a collected reference: the host is not a collected object, so
  // CollectAfterEvent marks the delegate at every step instead.
  QzGameDelegate* delegate = nullptr;
  bool keyboardFlag = false;  // stored, never read by this system
  int32_t updateHertz = 0;    // 0: one update per pass of the frame loop
  bool started = false;       // set once by the first DispatchStart
  bool suspended = false;
  QzGameIdentity identity;    // set by the program's entry before the loop
  double updatePeriod = 0;    // seconds, 1 / updateHertz
  double nextUpdateTime = 0;  // on Seconds(); 0 means not scheduled

  QzGame();
  QzGame(const QzGame&) = delete;
  QzGame& operator=(const QzGame&) = delete;
  virtual ~QzGame();

  // ---- [SECTION] Run state (the same for every host)
  virtual void AttachDelegate(QzGameDelegate* d);
  virtual QzGameDelegate* AttachedDelegate();
  virtual void SetKeyboardFlag(bool flag);
  virtual bool KeyboardFlag();
  // The update rate; a change restarts the update schedule.
  virtual void SetUpdateHertz(int32_t hertz);
  virtual int32_t UpdateHertz();
  virtual bool HasStarted();
  virtual bool IsSuspended();

  // ---- [SECTION] Clock
  // Milliseconds on the host's clock (Seconds), truncated: every host's
  // from its own Seconds, so the game's times and the update pacing share
  // one clock.
  virtual int32_t ElapsedMillis();
  // Seconds on the host's clock, which paces the frame loop's updates.
  virtual double Seconds();
  // Year, month, day, hour, minute, second, 0 (local time), as far as the
  // array reaches; elements from index 7 on are left alone.
  virtual void FillDateArray(Array<int32_t> date);

  // ---- [SECTION] Files
  // The base returns the path unchanged; the desktop maps "kelvaran:" paths.
  virtual String MapPath(const String& path);
  // MapPath, then open with the standard mode string. Null for an unmappable
  // path (no file-system access) or when the open fails. Caller closes.
  virtual std::FILE* OpenMappedFile(const String& path, const String& mode);
  // The whole file in a malloc'd buffer owned by the caller (counted as
  // external bytes); null and *length untouched when it cannot be read.
  virtual uint8_t* ReadFileBytes(const String& path, int32_t* length);
  // A whole text file decoded (byte-order mark, UTF-8, Latin-1 fallback);
  // the empty string when it cannot be opened.
  virtual String ReadTextFile(const String& path);
  // Decoded pixels (stb_image, malloc'd, freed with free by the surface);
  // null when the file cannot be read or decoded. A file larger than the
  // largest decoded image is refused unread.
  virtual unsigned char* ReadImagePixels(const String& path, int32_t* width, int32_t* height,
                                         int32_t* depth);
  // Decoded PCM samples (malloc'd; WAV or Ogg Vorbis by the name's
  // extension) or null.
  virtual void* ReadSoundData(const String& path, int32_t* length, int32_t* channels,
                              int32_t* format, int32_t* hertz);
  // 0 on success, -1 when the file cannot be opened, -2 on a short write.
  virtual int32_t WriteStateFile(const String& state);
  // The state file's text, or the empty string when there is none.
  virtual String ReadStateFile();
  // The per-user folder for files the game cannot keep beside itself, as a
  // native path ending in "/" ("$XDG_DATA_HOME/<userFolderName>/", else
  // "$HOME/.local/share/<userFolderName>/"), or the empty string when the
  // environment names no home. The program's only reads of its environment.
  virtual String UserDataFolder();
  // Whether anything is at the path.
  virtual bool FileExists(const String& path);
  // Why what is at the path cannot be read as a file (a folder, no
  // permission); empty for a readable file or nothing.
  virtual String FileReadProblem(const String& path);
  // Whether files in the folder can be created and replaced.
  virtual bool FolderWritable(const String& folder);
  // Makes the folder and the missing ones on its way, each readable by its
  // owner only; false with *why (the folder and the system's reason).
  virtual bool MakePrivateFolder(const String& folder, String* why);
  // The texts of the set's files in name order (a missing file reads as the
  // empty text); *complete tells whether every file was there. A
  // replacement a crash cut short reads as finished when it was committed
  // and as never begun otherwise; where the folder can be written, it is
  // first finished or thrown away on disk. *reads (when given) gets what
  // reading each file found.
  virtual std::vector<String> LoadFileSet(const QzFileSet& set, bool* complete,
                                          std::vector<QzFileRead>* reads = nullptr);
  // Under the set's lock: reads the current texts, lets change edit them
  // and, when it changed them, writes them as UTF-8, all or none. A file
  // whose text the change left as it read it stays exactly as it is (bytes
  // the text decoding would alter, or a file that could not be read, are
  // never rewritten), unless it is a required file that is missing. False,
  // with every file as it was and *why saying which folder and the system's
  // reason, when the folder cannot be locked or written (change is then not
  // called when the lock failed). An optional file never blocks the others:
  // when only it cannot be replaced, the rest is written without it and the
  // result is true with *why saying why it was left as it was.
  virtual bool UpdateFileSet(const QzFileSet& set, const QzFileSetChange& change, String* why);

  // ---- [SECTION] Joysticks, shell, cursor, window, display modes
  virtual int32_t JoystickCount(bool rescan);
  // x, y, z: 2 floats each; buttons: 32 bools. False for an absent joystick.
  virtual bool ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                            Array<bool> buttons);
  virtual void OpenInShell(const String& text);
  virtual void SetCursorShown(bool shown);
  // Where a tap brings up a touch screen's own keyboard for typing (the
  // picture's pixels; an empty rectangle withdraws it). The base, and any
  // host with a keyboard, ignores it.
  virtual void OfferTextEntry(int32_t x, int32_t y, int32_t width, int32_t height);
  // Whether the player has a touch screen; the base has none.
  virtual bool HasTouchScreen();
  virtual int32_t WindowWidth();
  virtual int32_t WindowHeight();
  virtual void OpenWindow(int32_t width, int32_t height, int32_t flags);
  virtual Array<QzDisplayMode*> ListDisplayModes();
  virtual QzDisplayMode* DesktopDisplayMode();
  virtual void ChangeSwapInterval(int32_t interval);

  // ---- [SECTION] The window's questions for the devices, and presentation
  // The window's size in window coordinates, asked of the platform now;
  // false (and both zero) while there is no window.
  virtual bool CurrentWindowSize(int32_t* width, int32_t* height);
  // The window's framebuffer size in pixels; false (and both zero) while
  // there is no window.
  virtual bool FramebufferSize(int32_t* width, int32_t* height);
  // This frame's placement of the picture, decided once as the frame's
  // render begins. False when the picture fills the window one to one
  // (scale 1 in a window, and while there is no window): the renderer then
  // draws straight to it.
  virtual bool PicturePlacement(HostPicture* placement);
  // Puts the frame just rendered on screen.
  virtual void PresentFrame();
  // Runs start-up work that need not delay the first frame (opening the sound
  // output): here at once; a host whose first frame waits on such work runs
  // it once that frame is on screen, each step once however often it is
  // asked for.
  virtual void RunAfterFirstFrame(void (*step)());
  // Whether the window goes on showing the last frame drawn when the next
  // draws nothing: a number that stays the same while it does and changes
  // when that frame may be gone (a resized canvas, a page shown again); 0
  // when every frame must be drawn whole, as into a window whose buffers are
  // swapped (the base's answer).
  virtual int32_t KeptFrameSerial();

  // ---- [SECTION] Uncaught throwables, the collector step, event entry points
  [[noreturn]] virtual void ReportUncaught(ThrowableObject* thrown);
  virtual void CollectAfterEvent();
  virtual void DispatchStart();
  virtual void DispatchSuspend();
  virtual void DispatchResume();
  virtual void DispatchUpdate();
  virtual void DispatchRender();
  virtual void DispatchKey(int32_t event, int32_t key);
  virtual void DispatchMouse(int32_t event, int32_t data, float x, float y, float z);
  virtual void DispatchTouch(int32_t event, int32_t data, float x, float y);
  virtual void DispatchMotion(int32_t event, int32_t data, float x, float y, float z);
  virtual void DispatchDiscardGraphics();

  // ---- [SECTION] The frame loop
  // Opens the game's window, delivers the start event and runs the frame
  // loop until the game ends (the desktop's blocks; a host whose platform
  // calls it once per frame returns and is called back).
  virtual void RunGameLoop();
  // One pass of the frame loop, for every host: one render, presented, then
  // the host's wait and events (WaitForUpdates), then the updates due. One
  // render per pass, before the pass's updates, so every frame shows the
  // state the previous pass left.
  void RunFramePass();
  // The host's part of a pass between its render and its updates; returns
  // whether the updates run now. The base waits for nothing (a host whose
  // platform calls it once per frame has had its events already) and
  // answers whether one is due; a blocking host sleeps until one is.
  virtual bool WaitForUpdates();
  // Whether an update is due on the clock (always when none is scheduled).
  bool UpdateDue();
  // The player's attention went away (lost focus, a hidden page) or came
  // back: suspends or resumes the game, and clears the update schedule, so
  // the first update after a resume runs at once, with no catch-up burst for
  // the time spent away.
  void FollowPlayer(bool away);
  // The updates of one pass, for every host alike: 1 to MaxCatchUpUpdates
  // at the update rate from the due time; a backlog beyond that is dropped
  // and the schedule restarts, so a slow update slows the game instead of
  // starving rendering. An update rate of 0 runs one update.
  void RunUpdates();

  // ---- [SECTION] Helpers for hosts
  // The native bytes of a path through this host's path scheme (MapPath,
  // then NativePathBytes); empty when it cannot be mapped.
  std::string NativePath(const String& path);
  // The texts of the set's own files (its folder and names), read through
  // this host's FileExists, FileReadProblem and ReadTextFile with no lock and
  // no commit marker: LoadFileSet's result for files nothing else replaces.
  std::vector<String> ReadFileSetFiles(const QzFileSet& set, bool* complete,
                                       std::vector<QzFileRead>* reads);
};

// The guarded part of every host's start-up, after GcInit: the globals'
// initialisation, the globals queued as the collector's first roots, the
// application made. A throwable escaping them ends the process with the
// uncaught report, after the shutdown steps.
void RunGameStartUp(QzGame* host, void (*initGlobals)(), void (*createApplication)());

// At most this many updates run in one pass of the frame loop.
constexpr int32_t MaxCatchUpUpdates = 4;

// The state file, relative to the working directory.
constexpr const char* StateFileName = "./.kelvaranstate";
