// The start-up sequence, the same for every host. Its order matters to
// everything after it: the host exists before any global initialiser runs,
// the delegate exists before the loop starts, and the window does not exist
// until the loop opens it.
#include "host/entry.h"

#include "host/platform_entry.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

int KelvaranMain(const QzGameIdentity& identity, void (*initGlobals)(), void (*createApplication)()) {
  QzGame* host = StartPlatform();
  if (!host) return -1;
  host->identity = identity;
  GcInit();
  RunGameStartUp(host, initGlobals, createApplication);
  // A host whose platform calls the loop once per frame (the browser's)
  // leaves it only when the game could not be shown at all.
  if (host->AttachedDelegate()) host->RunGameLoop();
  // Devices, open files, the window and the host's library close here just
  // as they do when the process ends from inside (the close key, a fatal
  // error).
  RunShutdownSteps();
  return 0;
}
