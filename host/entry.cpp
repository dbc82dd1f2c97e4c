// The start-up sequence. Its order matters to everything after it: the host
// exists before any global initialiser runs, the delegate exists before the
// loop starts, and the window does not exist until the loop opens it.
#include "host/entry.h"

#include <GLFW/glfw3.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/glfw_game.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

void OnGlfwError(int error, const char* description) {
  std::printf("GLFW Error: err=%i, msg=%s\n", error, description ? description : "");
  std::fflush(stdout);
}

namespace {

// The host lives until the process ends; it is never freed.
QzKelvaranGame* CreateHost() { return new QzKelvaranGame(); }

void InstallSignalHandlers() {
  std::signal(SIGSEGV, OnSignal);
  std::signal(SIGILL, OnSignal);
  std::signal(SIGFPE, OnSignal);
}

// A shutdown step: the window goes before GLFW itself, on every way out.
void CloseWindowAndGlfw() {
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

int KelvaranMain(void (*initGlobals)(), void (*createApplication)()) {
  glfwSetErrorCallback(OnGlfwError);  // first, so glfwInit's own errors show
  if (!glfwInit()) {
    PrintLine("glfwInit failed");
    std::exit(-1);
  }
  AddShutdownStep(CloseWindowAndGlfw);
  QzKelvaranGame* host = CreateHost();
  InstallSignalHandlers();
  SetCharacterLocale();
  GcInit();
  try {
    if (initGlobals) initGlobals();
    GcEnqueueGlobals();
    if (createApplication) createApplication();
  } catch (ThrowableObject* thrown) {
    RunShutdownSteps();
    host->ReportUncaught(thrown);
  }
  if (host->AttachedDelegate()) host->RunGameLoop();
  // Devices, open files, the window and GLFW close here just as they do
  // when the process ends from inside (the close key, a fatal error).
  RunShutdownSteps();
  return 0;
}
