// The process entry in the browser: the same start-up as the desktop's, in
// the same order, with the browser host. The page calls main once its data
// has arrived; the frame loop then belongs to the browser, and main's stack
// is gone (nothing of it is a root: the collector's roots are the globals).
#include <GLFW/glfw3.h>

#include <clocale>

#include "host/entry.h"
#include "host/glfw_shared.h"
#include "host/web_game.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

int KelvaranMain(const QzGameIdentity& identity, void (*initGlobals)(), void (*createApplication)()) {
  glfwSetErrorCallback(OnGlfwError);
  if (!glfwInit()) {
    PrintLine("glfwInit failed");
    ShowProblemOnPage("The game could not start in this browser.");
    return -1;
  }
  QzWebGame* host = new QzWebGame();  // lives as long as the page
  host->identity = identity;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  GcInit();
  RunGameStartUp(host, initGlobals, createApplication);
  if (host->AttachedDelegate()) host->RunGameLoop();
  return 0;
}
