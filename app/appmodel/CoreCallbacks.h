#pragma once

#include "core/app/AppCommands.h"
#include "core/app/AppStateStore.h"

namespace pellans {

class AppModel;

// The five functions through which the core reaches the application model: the state store's
// render, and the command actor's open, runsChanged, refreshStarted and refreshFinished. Each
// holds the model weakly and does nothing once it is gone. Everything runs on the one
// thread of the event loop, so each calls the model directly.
struct CoreCallbacks {
    AppStateStore::Render render;
    AppCommands::Open open;
    AppCommands::RunsChanged runsChanged;
    AppCommands::RefreshCallback refreshStarted;
    AppCommands::RefreshCallback refreshFinished;
};

CoreCallbacks makeCoreCallbacks(AppModel* model);

} // namespace pellans
