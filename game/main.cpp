// The tumblewick program: the game's start-up state, then the one
// application object; the framework and the host run everything else.
#include "framework/app.h"
#include "game/identity.h"
#include "game/my_app.h"
#include "game/start_up.h"

namespace {

// c_App's constructor registers the object as the application, which keeps
// it reachable from the collector's roots.
void CreateApplication() { GcNew<c_MyApp>(); }

}  // namespace

int main() { return RunGameProgram(TumblewickIdentity, InitGameState, CreateApplication); }
