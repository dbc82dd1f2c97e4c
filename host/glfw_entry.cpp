// The desktop's part of start-up: GLFW (after a stale window-manager check
// is cleared), its closing as a shutdown step, the one host, the fault
// signals and the character-type locale.
#include "host/platform_entry.h"

#include <GLFW/glfw3.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#ifdef TW_GC_CHECK
#include <unistd.h>
#endif

#include "host/glfw_game.h"
#include "host/glfw_shared.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

namespace {

// The host lives until the process ends; it is never freed.
QzKelvaranGame* CreateHost() { return new QzKelvaranGame(); }

#ifdef TW_GC_CHECK
// Heap-checked builds only: SIGUSR1 prints the collector's byte counts as
// one line on standard error ("gc live bytes N peak M since cycle K": what
// was allocated since the last full cycle is in N), so a long run can
// be watched from outside without the program reading any setting. Built
// from write() alone: the signal may land in the middle of anything.
void AppendDecimal(char*& out, int32_t value) {
  char digits[12];
  int n = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do digits[n++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0);
  if (value < 0) *out++ = '-';
  while (n > 0) *out++ = digits[--n];
}

void OnReportSignal(int) {
  char line[80] = "gc live bytes ";
  char* out = line + 14;
  AppendDecimal(out, gcLiveBytes);
  for (const char* p = " peak "; *p; ++p) *out++ = *p;
  AppendDecimal(out, gcPeakLiveBytes);
  for (const char* p = " since cycle "; *p; ++p) *out++ = *p;
  AppendDecimal(out, gcBytesSinceCycle);
  *out++ = '\n';
  ssize_t ignored = write(2, line, static_cast<size_t>(out - line));
  (void)ignored;
}
#endif

void InstallSignalHandlers() {
  std::signal(SIGSEGV, OnSignal);
  std::signal(SIGILL, OnSignal);
  std::signal(SIGFPE, OnSignal);
#ifdef TW_GC_CHECK
  std::signal(SIGUSR1, OnReportSignal);
#endif
}

// A shutdown step: the window goes before GLFW itself, on every way out.
void CloseWindowAndGlfw() {
  // A window or display the X server took away cannot be closed: any
  // request about it would only end in an X error.
  if (XWindowGone() || XConnectionGone()) return;
  if (currentGlfwHost && currentGlfwHost->windowHandle) {
    glfwDestroyWindow(currentGlfwHost->windowHandle);
    currentGlfwHost->windowHandle = nullptr;
  }
  glfwTerminate();
}

// Character classes follow UTF-8 where the system has it; otherwise whatever
// the environment names. No other locale category changes.
void SetCharacterLocale() {
  if (!std::setlocale(LC_CTYPE, "en_US.UTF-8")) std::setlocale(LC_CTYPE, "");
}

}  // namespace

QzGame* StartPlatform() {
  ClearStaleWindowManagerCheck();
  if (!StartGlfw()) std::exit(-1);
  AddShutdownStep(CloseWindowAndGlfw);
  QzKelvaranGame* host = CreateHost();
  InstallSignalHandlers();
  SetCharacterLocale();
  return host;
}
