// The browser's part of start-up: GLFW's port, the browser host and its
// data pack. The page calls main once its data has arrived; the frame loop
// then belongs to the browser, and main's stack is gone (nothing of it is a
// root: the collector's roots are the globals).
#include <clocale>
#include <string>

#include "host/glfw_shared.h"
#include "host/platform_entry.h"
#include "host/web_game.h"

QzGame* StartPlatform() {
  if (!StartGlfw()) {
    ShowProblemOnPage("The game could not start in this browser.");
    return nullptr;
  }
  QzWebGame* host = new QzWebGame();  // lives as long as the page
  std::string why;
  if (!host->TakeDataPack(&why)) {
    ShowProblemOnPage(("The game could not be loaded: its data file (tumblewick.data) " + why + ".").c_str());
    return nullptr;
  }
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return host;
}
