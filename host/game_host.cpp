// The base host: run state, platform defaults, the collector step, the event
// entry points and the frame loop's update timing. Its files are in
// game_host_files.cpp. Index:
// [SECTION] Run state and delegate
// [SECTION] Platform defaults of the base host
// [SECTION] Uncaught throwables and the collector step
// [SECTION] Event entry points
// [SECTION] The frame loop's update timing
#include "host/game_host.h"

#include <ctime>

#include "host/paths.h"

QzGame* currentHost = nullptr;
int32_t glContextSerial = 0;

namespace {

// Runs one guarded handler call and the collector step after it. Only the
// handler is guarded: a throwable escaping it ends the process.
template <class Call>
void Deliver(QzGame* host, Call call) {
  if (QzGameDelegate* d = host->delegate) {
    try {
      call(d);
    } catch (ThrowableObject* thrown) {
      host->ReportUncaught(thrown);
    }
  }
  host->CollectAfterEvent();
}

}  // namespace

// ---- [SECTION] Run state and delegate

QzGame::QzGame() { currentHost = this; }

QzGame::~QzGame() {}

void QzGame::AttachDelegate(QzGameDelegate* d) { delegate = d; }
QzGameDelegate* QzGame::AttachedDelegate() { return delegate; }
void QzGame::SetKeyboardFlag(bool flag) { keyboardFlag = flag; }
bool QzGame::KeyboardFlag() { return keyboardFlag; }
void QzGame::SetUpdateHertz(int32_t hertz) {
  updateHertz = hertz;
  if (hertz != 0) updatePeriod = 1.0 / hertz;
  nextUpdateTime = 0;
}
int32_t QzGame::UpdateHertz() { return updateHertz; }
bool QzGame::HasStarted() { return started; }
bool QzGame::IsSuspended() { return suspended; }

// ---- [SECTION] Platform defaults of the base host

int32_t QzGame::ElapsedMillis() { return static_cast<int32_t>(Seconds() * 1000.0); }
double QzGame::Seconds() { return 0; }

void QzGame::FillDateArray(Array<int32_t> date) {
  int32_t n = date.Length();
  if (n <= 0) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int32_t fields[7] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour,        local.tm_min,     local.tm_sec, 0};
  for (int32_t i = 0; i < n && i < 7; ++i) date[i] = fields[i];
}

int32_t QzGame::JoystickCount(bool) { return 0; }
bool QzGame::ReadJoystick(int32_t, Array<float>, Array<float>, Array<float>, Array<bool>) {
  return false;
}
void QzGame::OpenInShell(const String&) {}
void QzGame::SetCursorShown(bool) {}
void QzGame::OfferTextEntry(int32_t, int32_t, int32_t, int32_t) {}
bool QzGame::HasTouchScreen() { return false; }
int32_t QzGame::WindowWidth() { return 0; }
int32_t QzGame::WindowHeight() { return 0; }
void QzGame::OpenWindow(int32_t, int32_t, int32_t) {}
Array<QzDisplayMode*> QzGame::ListDisplayModes() { return Array<QzDisplayMode*>(); }
QzDisplayMode* QzGame::DesktopDisplayMode() { return nullptr; }
void QzGame::ChangeSwapInterval(int32_t) {}
String QzGame::MapPath(const String& path) { return path; }

bool QzGame::CurrentWindowSize(int32_t* width, int32_t* height) {
  *width = *height = 0;
  return false;
}
bool QzGame::FramebufferSize(int32_t* width, int32_t* height) {
  *width = *height = 0;
  return false;
}
bool QzGame::PicturePlacement(HostPicture*) { return false; }
void QzGame::PresentFrame() {}
void QzGame::RunAfterFirstFrame(void (*step)()) { step(); }
int32_t QzGame::KeptFrameSerial() { return 0; }
void QzGame::RunGameLoop() {}

std::string QzGame::NativePath(const String& path) { return NativePathBytes(MapPath(path)); }

// ---- [SECTION] Uncaught throwables and the collector step

void QzGame::ReportUncaught(ThrowableObject*) { ReportUncaughtBase(); }

void QzGame::CollectAfterEvent() {
  // No global holds the host, so nothing else keeps the delegate alive.
  if (delegate) GcMarkNow(delegate);
  GcCollectStep();
}

// ---- [SECTION] Event entry points
// The state change comes before the handler, so the handler sees it. An
// event that its run state does not admit returns at once: no collector step.

void QzGame::DispatchStart() {
  if (started) return;
  started = true;
  Deliver(this, [](QzGameDelegate* d) { d->HandleStart(); });
}

void QzGame::DispatchSuspend() {
  if (!started || suspended) return;
  suspended = true;
  Deliver(this, [](QzGameDelegate* d) { d->HandleSuspend(); });
}

void QzGame::DispatchResume() {
  if (!started || !suspended) return;
  suspended = false;
  Deliver(this, [](QzGameDelegate* d) { d->HandleResume(); });
}

void QzGame::DispatchUpdate() {
  if (!started || suspended) return;
  Deliver(this, [](QzGameDelegate* d) { d->HandleUpdate(); });
}

void QzGame::DispatchRender() {
  if (!started) return;
  Deliver(this, [](QzGameDelegate* d) { d->HandleRender(); });
}

void QzGame::DispatchKey(int32_t event, int32_t key) {
  if (!started) return;
  Deliver(this, [=](QzGameDelegate* d) { d->HandleKey(event, key); });
}

void QzGame::DispatchMouse(int32_t event, int32_t data, float x, float y, float z) {
  if (!started) return;
  Deliver(this, [=](QzGameDelegate* d) { d->HandleMouse(event, data, x, y, z); });
}

void QzGame::DispatchTouch(int32_t event, int32_t data, float x, float y) {
  if (!started) return;
  Deliver(this, [=](QzGameDelegate* d) { d->HandleTouch(event, data, x, y); });
}

void QzGame::DispatchMotion(int32_t event, int32_t data, float x, float y, float z) {
  if (!started) return;
  Deliver(this, [=](QzGameDelegate* d) { d->HandleMotion(event, data, x, y, z); });
}

void QzGame::DispatchDiscardGraphics() {
  if (!started) return;
  Deliver(this, [](QzGameDelegate* d) { d->HandleDiscardGraphics(); });
}

void RunGameStartUp(QzGame* host, void (*initGlobals)(), void (*createApplication)()) {
  try {
    if (initGlobals) initGlobals();
    GcEnqueueGlobals();
    if (createApplication) createApplication();
  } catch (ThrowableObject* thrown) {
    RunShutdownSteps();
    host->ReportUncaught(thrown);
  }
}

// ---- [SECTION] The frame loop's update timing

void QzGame::RunFramePass() {
  DispatchRender();
  PresentFrame();
  if (WaitForUpdates() && !suspended) RunUpdates();
}

bool QzGame::WaitForUpdates() { return UpdateDue(); }

void QzGame::FollowPlayer(bool away) {
  if (away == suspended) return;
  if (away) {
    DispatchSuspend();
  } else {
    DispatchResume();
  }
  nextUpdateTime = 0;
}

bool QzGame::UpdateDue() { return nextUpdateTime == 0 || Seconds() >= nextUpdateTime; }

void QzGame::RunUpdates() {
  if (updateHertz == 0) {
    DispatchUpdate();
    return;
  }
  if (nextUpdateTime == 0) nextUpdateTime = Seconds();
  for (int32_t i = 0; i < MaxCatchUpUpdates; ++i) {
    DispatchUpdate();
    if (nextUpdateTime == 0) return;  // the update changed the rate
    nextUpdateTime += updatePeriod;
    if (nextUpdateTime > Seconds()) return;
  }
  nextUpdateTime = 0;
}
