// [SECTION] Run state and delegate
// [SECTION] Platform defaults of the base host
// [SECTION] Files: opening, whole files, state file
// [SECTION] Uncaught throwables and the collector step
// [SECTION] Event entry points
#include "host/game_host.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/file_ops.h"
#include "runtime/convert.h"

QzGame* currentHost = nullptr;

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
void QzGame::SetUpdateHertz(int32_t hertz) { updateHertz = hertz; }
int32_t QzGame::UpdateHertz() { return updateHertz; }
bool QzGame::HasStarted() { return started; }
bool QzGame::IsSuspended() { return suspended; }

// ---- [SECTION] Platform defaults of the base host

int32_t QzGame::ElapsedMillis() { return 0; }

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
int32_t QzGame::WindowWidth() { return 0; }
int32_t QzGame::WindowHeight() { return 0; }
void QzGame::OpenWindow(int32_t, int32_t, int32_t) {}
Array<QzDisplayMode*> QzGame::ListDisplayModes() { return Array<QzDisplayMode*>(); }
QzDisplayMode* QzGame::DesktopDisplayMode() { return nullptr; }
void QzGame::ChangeSwapInterval(int32_t) {}
String QzGame::MapPath(const String& path) { return path; }
unsigned char* QzGame::ReadImagePixels(const String&, int32_t*, int32_t*, int32_t*) {
  return nullptr;
}
void* QzGame::ReadSoundData(const String&, int32_t*, int32_t*, int32_t*, int32_t*) {
  return nullptr;
}

// ---- [SECTION] Files: opening, whole files, state file

std::string NativePathBytes(QzGame* host, const String& path) {
  String mapped = host ? host->MapPath(path) : path;
  // Paths are bytes on this platform, encoded so that a folder name that is
  // not UTF-8 or holds characters outside the basic plane comes back exactly.
  for (int32_t i = 0; i < mapped.UnitCount(); ++i)
    if (mapped.UnitAt(i) == 0) return std::string();
  return EncodePathBytes(mapped);
}

std::FILE* QzGame::OpenMappedFile(const String& path, const String& mode) {
  std::string native = NativePathBytes(this, path);
  if (native.empty()) return nullptr;
  return std::fopen(native.c_str(), mode.ToNarrow().c_str());
}

uint8_t* QzGame::ReadFileBytes(const String& path, int32_t* length) {
  std::FILE* file = OpenMappedFile(path, "rb");
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  bool whole = ReadRestOfFile(file, bytes, INT32_MAX);
  std::fclose(file);
  if (!whole) return nullptr;
  // One byte at least, so that an empty file still gives a buffer.
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
  if (!buffer) return nullptr;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  int32_t total = static_cast<int32_t>(bytes.size());
  *length = total;
  GcAddExternalBytes(total);
  return buffer;
}

String QzGame::ReadTextFile(const String& path) {
  std::FILE* file = OpenMappedFile(path, "rb");
  if (!file) return String();
  String text = DecodeFileText(file);
  std::fclose(file);
  return text;
}

int32_t QzGame::WriteStateFile(const String& state) {
  std::FILE* file = OpenMappedFile(StateFileName, "wb");
  if (!file) return -1;
  // Unit by unit: a surrogate unit takes its own three bytes.
  std::string bytes = state.ToUtf8();
  size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  int closed = std::fclose(file);
  // A failing close means buffered bytes never reached the file.
  if (written < bytes.size() || closed != 0) return -2;
  return 0;
}

String QzGame::ReadStateFile() { return ReadTextFile(StateFileName); }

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
