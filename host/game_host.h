// The game host as the framework sees it: QzGame, its delegate interface and
// the display-mode record.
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
// empty array; QzGlfwGame (glfw_game.h) overrides them for the desktop. All
// operations are virtual and call each other virtually, so overrides apply.
#pragma once

#include <cstdint>
#include <cstdio>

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

  QzGame();
  QzGame(const QzGame&) = delete;
  QzGame& operator=(const QzGame&) = delete;
  virtual ~QzGame();

  virtual void AttachDelegate(QzGameDelegate* d);
  virtual QzGameDelegate* AttachedDelegate();
  virtual void SetKeyboardFlag(bool flag);
  virtual bool KeyboardFlag();
  virtual void SetUpdateHertz(int32_t hertz);
  virtual int32_t UpdateHertz();
  virtual bool HasStarted();
  virtual bool IsSuspended();
  virtual int32_t ElapsedMillis();
  // Year, month, day, hour, minute, second, 0 (local time), as far as the
  // array reaches; elements from index 7 on are left alone.
  virtual void FillDateArray(Array<int32_t> date);
  // 0 on success, -1 when the file cannot be opened, -2 on a short write.
  virtual int32_t WriteStateFile(const String& state);
  // The state file's text, or the empty string when there is none.
  virtual String ReadStateFile();
  // A whole text file decoded (byte-order mark, UTF-8, Latin-1 fallback);
  // the empty string when it cannot be opened.
  virtual String ReadTextFile(const String& path);
  // The per-user folder for files the game cannot keep beside itself, as a
  // native path ending in "/" ("$XDG_DATA_HOME/tumblewick/", else
  // "$HOME/.local/share/tumblewick/"), or the empty string when the
  // environment names no home. The program's only reads of its environment.
  virtual String UserDataFolder();
  virtual int32_t JoystickCount(bool rescan);
  // x, y, z: 2 floats each; buttons: 32 bools. False for an absent joystick.
  virtual bool ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                            Array<bool> buttons);
  virtual void OpenInShell(const String& text);
  virtual void SetCursorShown(bool shown);
  virtual int32_t WindowWidth();
  virtual int32_t WindowHeight();
  virtual void OpenWindow(int32_t width, int32_t height, int32_t flags);
  virtual Array<QzDisplayMode*> ListDisplayModes();
  virtual QzDisplayMode* DesktopDisplayMode();
  virtual void ChangeSwapInterval(int32_t interval);
  // The base returns the path unchanged; the desktop maps "kelvaran:" paths.
  virtual String MapPath(const String& path);
  // MapPath, then open with the standard mode string. Null for an unmappable
  // path (no file-system access) or when the open fails. Caller closes.
  virtual std::FILE* OpenMappedFile(const String& path, const String& mode);
  // The whole file in a malloc'd buffer owned by the caller (counted as
  // external bytes); null and *length untouched when it cannot be read.
  virtual uint8_t* ReadFileBytes(const String& path, int32_t* length);
  // Decoded pixels (stb_image, malloc'd, freed with free by the surface).
  virtual unsigned char* ReadImagePixels(const String& path, int32_t* width, int32_t* height,
                                         int32_t* depth);
  // Decoded PCM samples (malloc'd) or null.
  virtual void* ReadSoundData(const String& path, int32_t* length, int32_t* channels,
                              int32_t* format, int32_t* hertz);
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
};

// The state file, relative to the working directory.
constexpr const char* StateFileName = "./.kelvaranstate";

// The one door from the game's paths to the file system: the native bytes of
// a "kelvaran://" path or a plain one, mapped by `host` (MapPath; with no
// host, taken as it is) and encoded as the platform's path bytes
// (EncodePathBytes). Empty when the host cannot map it, or when it holds a
// NUL unit, which would cut the name short and open some other file.
std::string NativePathBytes(QzGame* host, const String& path);
