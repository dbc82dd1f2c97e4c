// The tumblewick program: the framework's and the game's start-up state,
// then the one application object; the host runs everything else.
#include "framework/app.h"
#include "game/game_state.h"
#include "game/my_app.h"
#include "host/entry.h"

namespace {

void InitGlobals() {
  InitFrameworkGlobals();
  InitGameState();
}

// c_App's constructor registers the object as the application, which keeps
// it reachable from the collector's roots.
void CreateApplication() { GcNew<c_MyApp>(); }

}  // namespace

int main() { return KelvaranMain(InitGlobals, CreateApplication); }
