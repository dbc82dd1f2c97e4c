// [SECTION] The page: problems, the game area, storage
// [SECTION] Clock, paths, file sets
// [SECTION] Pads
// [SECTION] The canvas: window, scale, full screen, attention
// [SECTION] Input callbacks
// [SECTION] The frame loop
#include "host/web_game.h"

#include <GLFW/glfw3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/glfw_shared.h"
#include "host/input_codes.h"
#include "host/stored_set.h"
#include "runtime/convert.h"
#include "runtime/errors.h"

QzWebGame* currentWebHost = nullptr;

// ---- [SECTION] The page: problems, the game area, storage

namespace {

// The page's own function shows the text in place of the game; the console
// keeps it too.
EM_JS(void, JsShowProblem, (const char* text), {
  var line = UTF8ToString(text);
  if (typeof Module.showProblem === 'function') Module.showProblem(line);
  console.error(line);
});

// The size, in CSS pixels, of the page's area for the game: the element
// "stage", which fills the whole viewport (and the screen in full screen),
// less its padding, which keeps the picture out of a screen's notches and
// rounded corners (the safe areas).
EM_JS(double, JsAreaWidth, (), {
  var area = document.getElementById('stage');
  if (!area) return window.innerWidth;
  var style = getComputedStyle(area);
  return area.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
});
EM_JS(double, JsAreaHeight, (), {
  var area = document.getElementById('stage');
  if (!area) return window.innerHeight;
  var style = getComputedStyle(area);
  return area.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
});

EM_JS(void, JsSetTitle, (const char* title), { document.title = UTF8ToString(title); });

// localStorage's value for key as malloc'd UTF-8, or null when it has none
// or the browser refuses storage (a private window may).
EM_JS(char*, JsStorageRead, (const char* key), {
  try {
    var value = window.localStorage.getItem(UTF8ToString(key));
    if (value === null) return 0;
    var size = lengthBytesUTF8(value) + 1;
    var copy = _malloc(size);
    stringToUTF8(value, copy, size);
    return copy;
  } catch (e) {
    return 0;
  }
});

// Stores value under key in one step; null on success, else the browser's
// reason as malloc'd UTF-8 (a full quota, storage switched off).
EM_JS(char*, JsStorageWrite, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 0;
  } catch (e) {
    var reason = String((e && e.message) || e);
    var size = lengthBytesUTF8(reason) + 1;
    var copy = _malloc(size);
    stringToUTF8(reason, copy, size);
    return copy;
  }
});

// Touches on the page's game area (the element "stage", the whole screen
// less the page's own buttons and name field) become the game's touches:
// each finger keeps the lowest free index while it is down, its place is in
// the picture's pixels wherever the canvas is and whatever its scale (off
// the picture on the black around it), and the browser's own use of the
// touch (scrolling, zooming, the long-press menu, the mouse events it would
// make after) is cancelled, as is the GLFW port's (it would take the touch
// for a mouse button). A touch that comes down on the name field's place
// while the game offers it is the page's: when it lifts, the field is
// focused, which brings up the device's own keyboard (a browser does so
// only inside the touch's own handler).
EM_JS(void, JsListenForTouches, (int pictureWidth, int pictureHeight), {
  var stage = document.getElementById('stage') || Module.canvas;
  var fingers = [];
  var pagesOwn = {};
  Module.twTextArea = null;
  var place = function (touch) {
    var box = Module.canvas.getBoundingClientRect();
    return [(touch.clientX - box.left) / (box.width || 1) * pictureWidth,
            (touch.clientY - box.top) / (box.height || 1) * pictureHeight];
  };
  var inTextArea = function (at) {
    var area = Module.twTextArea;
    return area && at[0] >= area.x && at[0] < area.x + area.w && at[1] >= area.y && at[1] < area.y + area.h;
  };
  var handle = function (event) {
    if (event.target && event.target.closest && event.target.closest('.page-control')) return;
    if (event.cancelable) event.preventDefault();
    event.stopPropagation();
    document.body.classList.add('touch');
    for (var i = 0; i < event.changedTouches.length; ++i) {
      var touch = event.changedTouches[i];
      var at = place(touch);
      if (event.type === 'touchstart') {
        if (inTextArea(at)) {
          pagesOwn[touch.identifier] = true;
          continue;
        }
        var index = 0;
        while (index < 32 && fingers[index] !== undefined) ++index;
        if (index === 32) continue;
        fingers[index] = touch.identifier;
        _tw_page_touch(7, index, at[0], at[1]);
        continue;
      }
      if (pagesOwn[touch.identifier]) {
        if (event.type === 'touchmove') continue;
        delete pagesOwn[touch.identifier];
        var field = document.getElementById('name-field');
        if (event.type === 'touchend' && field && Module.twTextArea) field.focus();
        continue;
      }
      var finger = fingers.indexOf(touch.identifier);
      if (finger < 0) continue;
      _tw_page_touch(9, finger, at[0], at[1]);
      if (event.type !== 'touchmove') {
        _tw_page_touch(8, finger, at[0], at[1]);
        fingers[finger] = undefined;
      }
    }
  };
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    stage.addEventListener(type, handle, { capture: true, passive: false });
  });
});

// The game's name field: the rectangle (picture pixels) where a tap focuses
// it; an empty one withdraws it, and the field lets go of the keyboard.
EM_JS(void, JsOfferTextEntry, (int x, int y, int width, int height), {
  var field = document.getElementById('name-field');
  if (width > 0 && height > 0) {
    Module.twTextArea = { x: x, y: y, w: width, h: height };
    return;
  }
  Module.twTextArea = null;
  if (field && document.activeElement === field) {
    field.blur();
    if (Module.canvas) Module.canvas.focus();
  }
});

// A touch screen: the page's main pointer is a finger, or a finger has
// touched it.
EM_JS(int, JsTouchScreen, (), {
  var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  return coarse || document.body.classList.contains('touch') ? 1 : 0;
});

// Leaving the page (closing the tab, a reload) ends the program, which the
// runtime throws through the handler as its ExitStatus: that is the program
// ending as it should, not a fault of the page.
EM_JS(void, JsListenForLeaving, (), {
  window.addEventListener('beforeunload', function () {
    try {
      _tw_page_leaving();
    } catch (e) {
      if (!(e && (e.name === 'ExitStatus' || (typeof ExitStatus !== 'undefined' && e instanceof ExitStatus)))) throw e;
    }
  });
});

// The data pack the page fetched (Module.twDataPack, a Uint8Array), copied
// into a malloc'd buffer the caller owns, with its length; null when the
// page has none. The page's copy is let go.
EM_JS(uint8_t*, JsTakeDataPack, (int32_t* length), {
  var bytes = Module.twDataPack;
  Module.twDataPack = null;
  if (!bytes) return 0;
  var copy = _malloc(bytes.length || 1);
  if (!copy) return 0;
  HEAPU8.set(bytes, copy);
  HEAP32[length >> 2] = bytes.length;
  return copy;
});

EM_JS(int, JsStepModeAsked, (), { return (typeof window !== 'undefined' && window.twStepMode) ? 1 : 0; });

std::string StorageKey(const QzGame& host, const QzFileSet& set) {
  return std::string(host.identity.userFolderName) + ":" + set.folder.ToUtf8() + set.setName.ToUtf8();
}

bool ReadStoredSet(const QzGame& host, const QzFileSet& set, std::vector<String>* texts) {
  char* value = JsStorageRead(StorageKey(host, set).c_str());
  if (!value) return false;
  bool whole = DecodeStoredSet(value, set.names.size(), texts, set.optionalFrom);
  std::free(value);
  return whole;
}

}  // namespace

void ShowProblemOnPage(const char* text) { JsShowProblem(text); }

// ---- [SECTION] Clock, paths, file sets

QzWebGame::QzWebGame() {
  currentWebHost = this;
#ifdef TW_WEB_TESTING
  stepMode = JsStepModeAsked() != 0;
#endif
}

double QzWebGame::Seconds() { return stepMode ? stepClock : emscripten_get_now() / 1000.0; }

bool QzWebGame::WaitForUpdates() {
  if (!stepMode) return QzGame::WaitForUpdates();
  if (nextUpdateTime != 0) {
    double wait = nextUpdateTime - stepClock;
    if (wait > 0) stepClock += static_cast<int32_t>(wait * 1000.0) / 1000.0;
  }
  return true;
}

bool QzWebGame::TakeDataPack(std::string* why) {
  int32_t length = 0;
  uint8_t* bytes = JsTakeDataPack(&length);
  if (!bytes) {
    *why = "did not arrive";
    return false;
  }
  if (dataPack.Read(bytes, static_cast<size_t>(length), why)) return true;
  std::free(bytes);
  return false;
}

// The page's paths: the data folder at "/data", and "/internal" and
// "/external" beside it, where nothing is.
String QzWebGame::MapPath(const String& path) {
  if (!path.HasPrefix("kelvaran:")) return path;
  for (const char* folder : {"data", "internal", "external"}) {
    String prefix = String("kelvaran://") + String(folder) + String("/");
    if (path.HasPrefix(prefix))
      return String("/") + String(folder) + String("/") + path.SubRange(prefix.UnitCount());
  }
  return String();
}

namespace {

// The pack's name for a path in the data folder; empty for any other path.
std::string PackName(QzWebGame& host, const String& path) {
  const std::string folder = "/data/";
  std::string native = host.NativePath(path);
  return native.compare(0, folder.size(), folder) == 0 ? native.substr(folder.size()) : std::string();
}

}  // namespace

std::FILE* QzWebGame::OpenMappedFile(const String& path, const String& mode) {
  if (mode != "rb" && mode != "r") return nullptr;
  std::string name = PackName(*this, path);
  return name.empty() ? nullptr : dataPack.Open(name);
}

bool QzWebGame::FileExists(const String& path) {
  std::string name = PackName(*this, path);
  return !name.empty() && dataPack.Has(name);
}

// Whatever is there can be read.
String QzWebGame::FileReadProblem(const String&) { return String(); }

bool QzWebGame::MakePrivateFolder(const String& folder, String* why) {
  *why = folder + String(": the page keeps no folders");
  return false;
}

// The page's storage is the player's own: no folder of theirs is needed.
String QzWebGame::UserDataFolder() { return String(); }

// Every folder's sets are kept in the page's storage, which the game may
// write (or which refuses each save with its reason).
bool QzWebGame::FolderWritable(const String& folder) { return !NativePath(folder).empty(); }

// The stored texts; before the first save, the files the page came with.
std::vector<String> QzWebGame::LoadFileSet(const QzFileSet& set, bool* complete,
                                           std::vector<QzFileRead>* reads) {
  std::vector<String> texts;
  if (ReadStoredSet(*this, set, &texts)) {
    if (complete) *complete = true;
    // A stored set holds every text; an empty one stands for a file that
    // was never written.
    if (reads) {
      reads->assign(texts.size(), QzFileRead());
      for (size_t i = 0; i < texts.size(); ++i) (*reads)[i].there = !texts[i].IsEmpty();
    }
    return texts;
  }
  return ReadFileSetFiles(set, complete, reads);
}

// Each save starts from what the storage holds now, so two tabs saving one
// after the other keep both entries.
bool QzWebGame::UpdateFileSet(const QzFileSet& set, const QzFileSetChange& change, String* why) {
  bool complete = false;
  std::vector<String> texts = LoadFileSet(set, &complete);
  if (!change(texts, complete)) return true;
  char* refused = JsStorageWrite(StorageKey(*this, set).c_str(), EncodeStoredSet(texts).c_str());
  if (!refused) return true;
  *why = String::FromUtf8(std::string("the browser's storage refused them: ") + refused);
  std::free(refused);
  return false;
}

// ---- [SECTION] Pads

// Sampled once per update (the framework reads port 0 first): a pad
// plugged in or out shows at the next update.
int32_t QzWebGame::JoystickCount(bool) {
  padIndexes.clear();
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return 0;
  int count = emscripten_get_num_gamepads();  // the browser's list, gaps included
  for (int i = 0; i < count && padIndexes.size() < 4; ++i) {
    EmscriptenGamepadEvent pad;
    if (emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected)
      padIndexes.push_back(i);
  }
  return static_cast<int32_t>(padIndexes.size());
}

bool QzWebGame::ReadJoystick(int32_t port, Array<float> x, Array<float> y, Array<float> z,
                             Array<bool> buttons) {
  if (port == 0) JoystickCount(true);
  if (port < 0 || port >= static_cast<int32_t>(padIndexes.size())) return false;
  EmscriptenGamepadEvent state;
  if (emscripten_get_gamepad_status(padIndexes[port], &state) != EMSCRIPTEN_RESULT_SUCCESS ||
      !state.connected)
    return false;
  StandardPad pad;
  for (int i = 0; i < std::min(state.numAxes, StandardPad::AxisCount); ++i)
    pad.axes[i] = static_cast<float>(state.axis[i]);
  for (int i = 0; i < std::min(state.numButtons, StandardPad::ButtonCount); ++i) {
    pad.pressed[i] = state.digitalButton[i] != 0;
    pad.values[i] = static_cast<float>(state.analogButton[i]);
  }
  FillJoyArrays(ReadStandardPad(pad), x, y, z, buttons);
  return true;
}

// ---- [SECTION] The canvas: window, scale, full screen, attention

int32_t QzWebGame::WindowWidth() { return windowWidth; }
int32_t QzWebGame::WindowHeight() { return windowHeight; }

namespace {

void OnKey(GLFWwindow*, int key, int, int action, int mods);
void OnCharacter(GLFWwindow*, unsigned int codePoint);
void OnMouseButton(GLFWwindow*, int button, int action, int);

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  currentWebHost->FitCanvas();
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  currentWebHost->pageHidden = event->hidden != 0;
  // A browser may let a hidden page's canvas go: the next frame is drawn.
  if (!currentWebHost->pageHidden) currentWebHost->keptFrameSerial += 1;
  currentWebHost->FollowAttention();
  return EM_FALSE;
}

EM_BOOL OnFocusChange(int type, const EmscriptenFocusEvent*, void*) {
  currentWebHost->pageBlurred = type == EMSCRIPTEN_EVENT_BLUR;
  currentWebHost->FollowAttention();
  return EM_FALSE;
}

EM_BOOL OnFullScreenChange(int, const EmscriptenFullscreenChangeEvent*, void*) {
  currentWebHost->FitCanvas();
  return EM_FALSE;
}

}  // namespace

// Leaving the page (closing the tab, a reload) is the page's close request,
// as a window's close button is on the desktop: the game keeps what it
// keeps on close (a complete name being typed). Asks the player nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_page_leaving() {
  if (currentWebHost) currentWebHost->DispatchKey(QzEventCodes::EventKeyDown, KeyCodeClose);
}

// The page's touches (JsListenForTouches), in the picture's pixels.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_page_touch(int event, int index, float x, float y) {
  if (currentWebHost) currentWebHost->DispatchTouch(event, index, x, y);
}

// A character typed into the page's name field (delete as 8, enter as 13).
extern "C" EMSCRIPTEN_KEEPALIVE void tw_page_character(int code) {
  if (currentWebHost && code > 0) currentWebHost->DispatchKey(QzEventCodes::EventCharacter, code);
}

// A key pressed and released by one of the page's buttons (pause, sound,
// help).
extern "C" EMSCRIPTEN_KEEPALIVE void tw_page_key(int code) {
  if (!currentWebHost || code <= 0 || code >= KeyCodeCount) return;
  currentWebHost->DispatchKey(QzEventCodes::EventKeyDown, code);
  currentWebHost->DispatchKey(QzEventCodes::EventKeyUp, code);
}

void QzWebGame::OpenWindow(int32_t width, int32_t height, int32_t) {
  windowWidth = width;
  windowHeight = height;
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  windowHandle = glfwCreateWindow(width, height, identity.title, nullptr, nullptr);
  if (!windowHandle) {
    PrintLine("glfwCreateWindow FAILED!");
    ShowProblemOnPage("This browser cannot show the game: WebGL is not available.");
    return;
  }
  glContextSerial += 1;
  glfwMakeContextCurrent(windowHandle);
  JsSetTitle(identity.title);
  glfwSetKeyCallback(windowHandle, OnKey);
  glfwSetCharCallback(windowHandle, OnCharacter);
  glfwSetMouseButtonCallback(windowHandle, OnMouseButton);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                           OnFullScreenChange);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnFocusChange);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnFocusChange);
  JsListenForLeaving();
  JsListenForTouches(width, height);
  FitCanvas();
}

void QzWebGame::FitCanvas() {
  if (!windowHandle || windowWidth <= 0 || windowHeight <= 0) return;
  double ratio = emscripten_get_device_pixel_ratio();
  if (ratio <= 0) ratio = 1;
  double cssAreaWidth = JsAreaWidth(), cssAreaHeight = JsAreaHeight();
  // A hair of tolerance: a CSS size times the ratio can land a rounding
  // error below a whole device pixel.
  int32_t areaWidth = static_cast<int32_t>(cssAreaWidth * ratio + 0.01);
  int32_t areaHeight = static_cast<int32_t>(cssAreaHeight * ratio + 0.01);
  int32_t fits = std::min(areaWidth / windowWidth, areaHeight / windowHeight);
  pictureScale = std::max(1, fits);
  canvasWidth = windowWidth * pictureScale;
  canvasHeight = windowHeight * pictureScale;
  double cssWidth = canvasWidth / ratio, cssHeight = canvasHeight / ratio;
  // An area too small for even the picture's own pixels shows the picture
  // shrunk to fit rather than cut off: all of it, a little soft.
  if (fits < 1 && cssAreaWidth > 0 && cssAreaHeight > 0) {
    double shrink = std::min(cssAreaWidth / cssWidth, cssAreaHeight / cssHeight);
    if (shrink < 1) {
      cssWidth *= shrink;
      cssHeight *= shrink;
    }
  }
  // Setting a canvas's size clears it and makes its drawing buffer anew,
  // even at the same size: only a new size is set.
  int shownWidth = 0, shownHeight = 0;
  emscripten_get_canvas_element_size("#canvas", &shownWidth, &shownHeight);
  if (shownWidth != canvasWidth || shownHeight != canvasHeight) {
    emscripten_set_canvas_element_size("#canvas", canvasWidth, canvasHeight);
    keptFrameSerial += 1;
  }
  emscripten_set_element_css_size("#canvas", cssWidth, cssHeight);
}

bool QzWebGame::CurrentWindowSize(int32_t* width, int32_t* height) {
  *width = windowHandle ? canvasWidth : 0;
  *height = windowHandle ? canvasHeight : 0;
  return windowHandle != nullptr;
}

bool QzWebGame::FramebufferSize(int32_t* width, int32_t* height) {
  return CurrentWindowSize(width, height);
}

// The canvas holds exactly the enlarged picture; the page centres it.
bool QzWebGame::PicturePlacement(HostPicture* placement) {
  if (!windowHandle || pictureScale == 1) return false;
  placement->width = windowWidth;
  placement->height = windowHeight;
  placement->scale = pictureScale;
  placement->left = placement->top = 0;
  placement->frameWidth = canvasWidth;
  placement->frameHeight = canvasHeight;
  placement->pictureOnly = false;
  return true;
}

int32_t QzWebGame::KeptFrameSerial() { return keptFrameSerial; }

namespace {

void RunStepsAfterFirstFrame(void* host) {
  QzWebGame* web = static_cast<QzWebGame*>(host);
  web->firstFrameShown = true;
  std::vector<void (*)()> steps;
  steps.swap(web->afterFirstFrame);
  for (void (*step)() : steps) step();
}

}  // namespace

// A task posted from the animation frame runs after the browser has painted
// that frame: the first picture is not held back by work that can wait.
void QzWebGame::PresentFrame() {
  if (firstFramePresented) return;
  firstFramePresented = true;
  emscripten_async_call(RunStepsAfterFirstFrame, this, 0);
}

void QzWebGame::RunAfterFirstFrame(void (*step)()) {
  if (firstFrameShown) {
    step();
  } else if (std::find(afterFirstFrame.begin(), afterFirstFrame.end(), step) == afterFirstFrame.end()) {
    afterFirstFrame.push_back(step);
  }
}

void QzWebGame::OfferTextEntry(int32_t x, int32_t y, int32_t width, int32_t height) {
  JsOfferTextEntry(x, y, width, height);
}

bool QzWebGame::HasTouchScreen() { return JsTouchScreen() != 0; }

// As losing focus does on the desktop: no update runs and the sounds hold.
void QzWebGame::FollowAttention() { FollowPlayer(pageHidden || pageBlurred); }

// ---- [SECTION] Input callbacks
// The GLFW port calls these from the page's own key and mouse handlers.

namespace {

// F11 and Alt+Enter are the page's own (full screen is granted only inside
// the browser's key event itself, which the page's listener is, and the
// GLFW port's queue would wait for a later event); should one come through,
// it is not the game's.
void OnKey(GLFWwindow*, int key, int, int action, int mods) {
  if (IsFullScreenKey(key, mods)) return;
  DispatchGlfwKey(currentWebHost, key, action);
}

void OnCharacter(GLFWwindow*, unsigned int codePoint) {
  currentWebHost->DispatchKey(QzEventCodes::EventCharacter, static_cast<int32_t>(codePoint));
}

void OnMouseButton(GLFWwindow* window, int button, int action, int) {
  if (button < 0 || button > 2) return;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  // The cursor is in CSS pixels of the canvas; the game wants picture pixels.
  double ratio = emscripten_get_device_pixel_ratio();
  double perPixel = currentWebHost->pictureScale / (ratio > 0 ? ratio : 1);
  int32_t event = action == GLFW_PRESS ? QzEventCodes::EventButtonDown : QzEventCodes::EventButtonUp;
  currentWebHost->DispatchMouse(event, button, static_cast<float>(x / perPixel),
                                static_cast<float>(y / perPixel), 0);
}

// The browser offers a frame far more often than the game updates. A pass
// runs only when an update is due, so the screen is redrawn once per update
// as on the desktop (whose loop sleeps until then): the title's colours
// change at the desktop's pace, and no frame is drawn that would show
// nothing new. While the game is suspended nothing is drawn, as the
// desktop's loop blocks in its event wait: a render-time step of the game (a
// piece's fall) must not go on. The canvas keeps its picture meanwhile.
void RunOnePass(void* host) {
  QzWebGame* web = static_cast<QzWebGame*>(host);
  if (!web->suspended && web->UpdateDue()) web->RunFramePass();
}

}  // namespace

#ifdef TW_WEB_TESTING
// The step mode's two moves, called by the browser tests: one render (left
// in the drawing buffer for the page to read), and one pass of the loop.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_step_render() { currentWebHost->DispatchRender(); }
extern "C" EMSCRIPTEN_KEEPALIVE void tw_step_pass() { currentWebHost->RunFramePass(); }
#endif

// ---- [SECTION] The frame loop

// The browser calls one pass per displayed frame; main's stack is unwound
// and this never returns to it.
void QzWebGame::RunGameLoop() {
  OpenWindow(identity.width, identity.height, 0);
  if (!windowHandle) return;
  DispatchStart();
  // Step mode: the tests make every frame; main ends, the runtime lives on.
  if (stepMode) emscripten_exit_with_live_runtime();
  emscripten_set_main_loop_arg(RunOnePass, this, 0, EM_TRUE);
}
